#pragma once
// Everything the program remembers between runs: the settings file
// "Tscsettings.ini" (through IniStorage and the placement store) and the
// sample text in the per-user registry key. The main window calls it at fixed
// moments of start-up and shutdown; the values travel as plain records so the
// rules are testable without windows. Threading: user-interface thread.

#include "app/IniStorage.h"
#include "platform/Registry.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace typoscope {

class Platform;

inline const QString kDefaultSampleText = QStringLiteral("Typoscope by Korvanta");
inline constexpr int kDefaultSampleSize = 20;

// <application data>/Korvanta/Typoscope/Tscsettings.ini
QString settingsFilePath(const QString &appDataFolder);

// The stored sample text: "" when the key cannot be opened, the default when
// the value is missing or empty. Opening creates the key.
QString readStoredSampleText(Registry &registry);
bool writeStoredSampleText(Registry &registry, const QString &text);
// The text the sample field starts with ("Save sample text.." rule).
QString initialSampleText(bool saveSampleText, const QString &storedText);

// The sample size field's value: its text as an integer, 0 when it is not one.
int sampleSizeFromText(const QString &text);

// Read when the main window is created.
struct MainWindowSettings {
    QString storedSampleText;
    bool showSplash = true;      // MainForm/Splash
    QStringList favoriteFolders; // key names of section Folders, file order
    bool fontNames = false;      // Text/Style: the "Font Names.." check
};

// Read when the options dialog is created.
struct OptionsSettings {
    bool open = true;      // Settings/Open: "Open last folder.."
    bool save = false;     // Settings/Save: "Save sample text.."
    bool minimize = false; // Settings/Minimize: "Minimize to tray.."
    bool splash = true;    // MainForm/Splash: "Show splash screen"
    // The folder to select in the tree; empty when "Open last folder.." is off.
    QString startFolder;
    QString sampleText; // what Edit1 starts with
    int sampleSize = kDefaultSampleSize;
};

// The live values the close handler writes back.
struct ClosingSettings {
    QStringList favoriteFolders;
    QString selectedFolder; // empty when no folder is selected
    bool fontNames = false;
    bool save = false;
    bool open = true;
    bool minimize = false;
    bool splash = true;
    int sampleSize = kDefaultSampleSize; // a field that is not an integer gives 0
    QString sampleText;                  // Edit1
};

class ProgramSettings {
public:
    // Loads the settings file into the image.
    ProgramSettings(Registry &registry, const QString &settingsFile);
    explicit ProgramSettings(Platform &platform);
    // The final write of the image.
    ~ProgramSettings();
    ProgramSettings(const ProgramSettings &) = delete;
    ProgramSettings &operator=(const ProgramSettings &) = delete;

    MainWindowSettings readAtMainWindowCreation();
    // fontsFolder: the system Fonts folder, the default start folder.
    OptionsSettings readAtOptionsCreation(const QString &fontsFolder,
                                          const std::function<bool(const QString &)> &directoryExists);

    // When the main window is first shown; nullopt when none was stored.
    std::optional<FormPlacement> readPlacement();
    // When the main window is asked to close, before the close handler.
    void savePlacement(const FormPlacement &placement);
    // When the main window is destroyed: saves the placement only if the
    // close request did not (the program ended through an unhandled exception).
    void savePlacementIfNotSaved(const FormPlacement &placement);

    // The close handler's writes, in their order, into the image and last the
    // registry. An error stops the remaining writes and is swallowed.
    void writeAtClose(const ClosingSettings &values) noexcept;

    IniStorage &storage() { return m_storage; }
    const QString &fileName() const { return m_storage.fileName(); }

private:
    Registry &m_registry;
    IniStorage m_storage;
    FormStorage m_formStorage;
    QString m_storedSampleText;
    bool m_placementSaved = false;
    bool m_closeWritesDone = false;
};

} // namespace typoscope
