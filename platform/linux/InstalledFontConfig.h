#pragma once
// The fontconfig configuration of every installed font, kept apart from the
// current one: the toolkit reads the current configuration, which the
// interface narrows to the few fonts it draws with (InterfaceFonts), while
// whatever of ours lists or matches installed fonts uses this one.
// Threading: user-interface thread only.

#include <QByteArray>

#include <fontconfig/fontconfig.h>

namespace typoscope {

// Loaded on first use with the system's configuration files and every font
// they list; re-read when its files or font folders changed, checked at
// fontconfig's own rescan interval (as FcInitBringUptoDate does for the
// current configuration). Null only when fontconfig cannot load at all.
FcConfig *installedFontConfig();

// Re-reads the configuration and its font folders at once: after the
// program's own copy into a font folder, which fontconfig's time check can
// miss within the same second.
void reloadInstalledFontConfig();

// What changes when fonts are installed or removed or the rules change: each
// configuration file and font folder (with the folders below) by path and
// modification time. Equal stamps mean fontconfig would list the same fonts.
QByteArray installedFontsStamp(FcConfig *config);

} // namespace typoscope
