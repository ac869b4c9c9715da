#pragma once
// The install state of a font entry: whether the font in a listed file is
// already installed, judged against the installed-font table and the Fonts
// folder. Pure apart from asking the platform for the Fonts folder.
// Threading: user-interface thread only (it reads the table).

#include <QString>

namespace typoscope {

class InstalledFontTable;
class Platform;

inline const QString kInstalledAlready = QStringLiteral("Installed Already");
inline const QString kInstalledSystem = QStringLiteral("Installed(System)");

// "" (not installed, or not a kind that is classified), "Installed Already"
// (the face or the file is known to the table) or "Installed(System)" (the
// face is registered and this very file is the registered one). Only ".TTF"
// and ".TTC" files are classified.
QString ClassifyFontEntry(const QString &face, const QString &path, const InstalledFontTable &table,
                          Platform &platform);

} // namespace typoscope
