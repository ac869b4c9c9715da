#pragma once
// "Win.ini": the character map's start-up face, key "Font" in the sections
// "MSCharMap" and "MSUCE", kept in Korvanta/win.ini under the configuration
// folder and written through the same INI image as the settings, so every
// other line of the file stays as it was. Threading: user-interface thread.

#include <QString>

namespace typoscope {

// "$XDG_CONFIG_HOME/Korvanta/win.ini" for the given configuration folder.
QString winIniPath(const QString &configFolder);

// Writes face under "Font" in "MSCharMap", then in "MSUCE"; false when the
// file could not be written (nothing is half written).
bool writeCharacterMapFont(const QString &iniPath, const QString &face);

// The face the character map opens with: "MSUCE", else "MSCharMap"; empty
// when neither names one.
QString readCharacterMapFont(const QString &iniPath);

} // namespace typoscope
