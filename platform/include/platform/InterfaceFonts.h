#pragma once
// The fonts of the interface are asked for by the names the program was
// designed with (Arial, Tahoma, Times New Roman, MS Sans Serif). A machine
// without them would make the toolkit walk every installed family for each
// such request; instead each name is resolved once to the family the system's
// font configuration substitutes for it, and that family is asked for.
// Threading: user-interface thread only.

#include <QFont>
#include <QString>
#include <QStringList>

namespace typoscope {

// Before the toolkit first asks for a font: the toolkit's font configuration
// becomes the system's rules with only the fonts the interface draws with,
// each of the names' substituted families in every style plus the fallback
// fonts that cover every character some installed font covers, so the
// toolkit never reads every installed family. Samples and the installed-font
// look-ups of the font layer keep reading every installed font. What depends
// on the installed fonts is kept on disk and taken again while the font
// folders and configuration files are unchanged. Also starts reading what
// the font layer keeps of the installed fonts, on a thread of its own.
void useInterfaceFontConfiguration(const QStringList &names);

// The installed family the system substitutes for name (name itself when it
// is installed); name when the configuration offers nothing. Remembered per
// name for the life of the process.
QString substituteFamily(const QString &name);

// A font of the substituted family at a point size (none when points <= 0).
QFont interfaceFont(const QString &name, int points = 0);

} // namespace typoscope
