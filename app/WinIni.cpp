/*
 * Reads and writes the character map's start-up face in an INI file under the configuration
 * folder, using IniFile's load, edit and write cycle.
 */
#include "app/WinIni.h"

#include "app/IniFile.h"

namespace typoscope {

namespace {
const QString kFontKey = QStringLiteral("Font");
const QString kCharMapSection = QStringLiteral("MSCharMap");
const QString kUnicodeSection = QStringLiteral("MSUCE");
} // namespace

QString winIniPath(const QString &configFolder)
{
    return configFolder + QStringLiteral("/Korvanta/win.ini");
}

bool writeCharacterMapFont(const QString &iniPath, const QString &face)
{
    IniFile ini;
    // When the file cannot be loaded nothing is written and false is returned.
    if (!ini.load(iniPath))
        return false;
    ini.writeString(kCharMapSection, kFontKey, face);
    ini.writeString(kUnicodeSection, kFontKey, face);
    // Both sections are edited in memory first and the file is written once, so its result is the
    // function's result.
    return ini.write(iniPath);
}

QString readCharacterMapFont(const QString &iniPath)
{
    IniFile ini;
    ini.load(iniPath);
    const QString unicodeFace = ini.readString(kUnicodeSection, kFontKey, {});
    // An empty "MSUCE" value counts as unset, so the "MSCharMap" value is used instead.
    return unicodeFace.isEmpty() ? ini.readString(kCharMapSection, kFontKey, {}) : unicodeFace;
}

} // namespace typoscope
