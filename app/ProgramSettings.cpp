/*
 * Keeps what the program remembers between runs: an ini image loaded and written by IniStorage,
 * the window placement through a FormStorage built on that same storage, and the sample text in
 * the registry. readAtMainWindowCreation caches the registry text that readAtOptionsCreation later
 * uses, so it must run first. Two flags link the shutdown calls: close writes make a later
 * placement save flush the image first, and a saved placement makes the destruction-time save a
 * no-op.
 */
#include "app/ProgramSettings.h"

#include "platform/Platform.h"

namespace typoscope {
namespace {

// Registry value name; the other keys below are ini sections and keys.
const QString kSampleTextValue = QStringLiteral("Sampletext");

const QString kMainForm = QStringLiteral("MainForm");
const QString kFolders = QStringLiteral("Folders");
const QString kText = QStringLiteral("Text");
const QString kSettings = QStringLiteral("Settings");
const QString kLast = QStringLiteral("Last");
const QString kFont = QStringLiteral("Font");

const QString kSplash = QStringLiteral("Splash");
const QString kStyle = QStringLiteral("Style");
const QString kSave = QStringLiteral("Save");
const QString kOpen = QStringLiteral("Open");
const QString kMinimize = QStringLiteral("Minimize");
const QString kSliderFontValue = QStringLiteral("SliderFont_Value");

} // namespace

QString settingsFilePath(const QString &appDataFolder)
{
    return appDataFolder + QStringLiteral("/Korvanta/Typoscope/Tscsettings.ini");
}

QString readStoredSampleText(Registry &registry)
{
    const auto key = registry.openKey(RegistryRoot::CurrentUser, kProgramKeyPath, true);
    if (!key)
        return QString();
    // A missing value reads as empty and becomes the default, so "" only comes from a key that
    // could not be opened.
    const QString text = key->readString(kSampleTextValue).value_or(QString());
    return text.isEmpty() ? kDefaultSampleText : text;
}

bool writeStoredSampleText(Registry &registry, const QString &text)
{
    const auto key = registry.openKey(RegistryRoot::CurrentUser, kProgramKeyPath, true);
    if (!key)
        return false;
    // The write runs before the flush and the flush runs even if the write failed; true only when
    // both succeed.
    const bool written = key->writeString(kSampleTextValue, text);
    return key->flush() && written;
}

QString initialSampleText(bool saveSampleText, const QString &storedText)
{
    const QString text = saveSampleText ? storedText : kDefaultSampleText;
    // With saving on but nothing stored (registry unreadable), the field still starts with the
    // default text.
    return text.isEmpty() ? kDefaultSampleText : text;
}

int sampleSizeFromText(const QString &text)
{
    int value = 0;
    // "20" gives 20, while "abc" or "" gives 0; value is only returned when parsing succeeds.
    return IniFile::parseInteger(text, value) ? value : 0;
}

// m_formStorage takes m_storage, which is declared before it and so already constructed.
ProgramSettings::ProgramSettings(Registry &registry, const QString &settingsFile)
    : m_registry(registry), m_storage(settingsFile), m_formStorage(m_storage)
{}

ProgramSettings::ProgramSettings(Platform &platform)
    : ProgramSettings(platform.registry(), settingsFilePath(platform.specialFolder(SpecialFolder::AppData)))
{}

ProgramSettings::~ProgramSettings() = default; // IniStorage makes the final write

MainWindowSettings ProgramSettings::readAtMainWindowCreation()
{
    MainWindowSettings s;
    // Cached for readAtOptionsCreation; without this call first, saving-on would fall back to the
    // default text.
    m_storedSampleText = readStoredSampleText(m_registry);
    s.storedSampleText = m_storedSampleText;
    const IniFile &ini = m_storage.image();
    s.showSplash = ini.readBool(kMainForm, kSplash, true);
    s.favoriteFolders = ini.keys(kFolders);
    s.fontNames = ini.readBool(kText, kStyle, false);
    return s;
}

OptionsSettings ProgramSettings::readAtOptionsCreation(const QString &fontsFolder,
                                                       const std::function<bool(const QString &)> &directoryExists)
{
    OptionsSettings s;
    const IniFile &ini = m_storage.image();
    s.open = ini.readBool(kSettings, kOpen, true);
    s.save = ini.readBool(kSettings, kSave, false);
    s.minimize = ini.readBool(kSettings, kMinimize, false);
    s.splash = ini.readBool(kMainForm, kSplash, true);
    if (s.open) {
        // The stored folder is used only if non-empty and still present; a deleted last folder
        // gives fontsFolder. With "Open" off, startFolder stays empty.
        const QString last = ini.readString(kLast, kOpen, fontsFolder);
        s.startFolder = !last.isEmpty() && directoryExists(last) ? last : fontsFolder;
    }
    s.sampleText = initialSampleText(s.save, m_storedSampleText);
    s.sampleSize = ini.readInteger(kFont, kSliderFontValue, kDefaultSampleSize);
    return s;
}

std::optional<FormPlacement> ProgramSettings::readPlacement()
{
    return m_formStorage.restore();
}

void ProgramSettings::savePlacement(const FormPlacement &placement)
{
    // The save reloads the image from the file; writes already made into the
    // image must reach the file first or the reload would drop them.
    if (m_closeWritesDone)
        m_storage.flush();
    m_formStorage.save(placement);
    m_placementSaved = true;
}

void ProgramSettings::savePlacementIfNotSaved(const FormPlacement &placement)
{
    if (!m_placementSaved)
        savePlacement(placement);
}

void ProgramSettings::writeAtClose(const ClosingSettings &v) noexcept
{
    // Set before the writes so that even a partial write is flushed by a later savePlacement.
    m_closeWritesDone = true;
    try {
        IniFile &ini = m_storage.image();
        // The section is rebuilt so removed favourites do not linger.
        if (ini.sectionExists(kFolders))
            ini.eraseSection(kFolders);
        for (qsizetype i = 0; i < v.favoriteFolders.size(); ++i)
            ini.writeString(kFolders, v.favoriteFolders[i], QString::number(i));
        ini.writeString(kLast, kOpen, v.selectedFolder);
        ini.writeBool(kText, kStyle, v.fontNames);
        ini.writeBool(kSettings, kSave, v.save);
        ini.writeBool(kSettings, kOpen, v.open);
        ini.writeBool(kSettings, kMinimize, v.minimize);
        ini.writeBool(kMainForm, kSplash, v.splash);
        ini.writeInteger(kFont, kSliderFontValue, v.sampleSize);
        // Written last; its false result is ignored.
        writeStoredSampleText(m_registry, v.sampleText);
    } catch (...) {
        // Closing must not fail; what reached the image still gets written.
    }
}

} // namespace typoscope
