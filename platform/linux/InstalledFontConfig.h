#pragma once
// The fontconfig configuration of every installed font, kept apart from the
// current one: the toolkit reads the current configuration, which the
// interface narrows to the few fonts it draws with (InterfaceFonts), while
// whatever of ours lists or matches installed fonts uses this one.
// Threading: user-interface thread only.

#include <QByteArray>
#include <QList>

#include <fontconfig/fontconfig.h>

class QDataStream;

namespace typoscope {

// The configuration with every installed font. Loaded on first use with the
// system's configuration files; re-read when its files or font folders
// changed, checked at fontconfig's own rescan interval (as
// FcInitBringUptoDate does for the current configuration). Null only when
// fontconfig cannot load at all.
FcConfig *installedFontConfig();

// The same configuration before its fonts are read (the rules and folders
// only), for what needs no font: reading the fonts walks every installed one.
FcConfig *installedFontRules();

// Re-reads the configuration and its font folders at once: after the
// program's own copy into a font folder, which fontconfig's time check can
// miss within the same second.
void reloadInstalledFontConfig();

// What changes when fonts are installed or removed or the rules change: each
// configuration file, configured font folder and font folder below them, by
// path and modification time. While it holds, fontconfig lists the same
// fonts (its own caches are validated by the folders' times too).
struct FontFolderStamp {
    QList<QByteArray> folders; // every font folder the configuration read
    QByteArray stamp;
    bool isEmpty() const { return stamp.isEmpty(); }
};
// From the configuration with its fonts read.
FontFolderStamp installedFontsStamp();
// Whether a stamp taken earlier still holds; reads no font. rules: a
// configuration parsed from the system's files (the installed fonts' own
// when none is given).
bool fontFolderStampHolds(const FontFolderStamp &stamp, FcConfig *rules = nullptr);

// A configuration parsed from the same files as the installed fonts' own,
// which checks stamps until that one is needed: a start whose stamps hold
// then parses the system's configuration once. The caller keeps it alive.
void shareInstalledFontRules(FcConfig *rules);

QDataStream &operator<<(QDataStream &out, const FontFolderStamp &stamp);
QDataStream &operator>>(QDataStream &in, FontFolderStamp &stamp);

} // namespace typoscope
