#pragma once
// The install command `acInstallfont`: the caret entry's TrueType file is
// copied into the Fonts folder, registered under the system font key, loaded
// and published, and the installed-font table is read again so the samples
// list shows the new state at once. Nothing is left half done: a step that
// fails says why and undoes what this command did before it.
// Threading: user-interface thread only.

#include <QString>

#include <functional>

class QWidget;

namespace typoscope {

class InstalledFontTable;
class Platform;
class TVqTTFinfo;
class TemporaryLoads;

inline const QString kInstallCaption = QStringLiteral("Typoscope");
inline const QString kAlreadyInstalledText = QStringLiteral("This or similar font is already installed!");
inline const QString kRunAsAdministratorText = QStringLiteral(
    "Please run \"Typoscope\" as Administrator (Right click on \"Typoscope\" icon-Run as Administrator)");

// Commands that change the system's fonts ask for an elevated process where
// the system requires one: false after saying so with a beep and a message.
bool elevationAllows(Platform &platform, QWidget *owner);

// The update rule: a caret entry whose upper-cased extension is ".TTF".
bool installFontEnabled(int entryCount, const QString &caretEntry);

// "Would you like to install <value name> in WINDOWS\FONTS folder?"
QString installQuestion(const QString &valueName);

class PermanentInstall {
public:
    PermanentInstall(Platform &platform, TVqTTFinfo &reader, InstalledFontTable &table, TemporaryLoads &loads);

    // The execute steps on the caret entry (caretIndex < 0: none); repaint
    // shows the list's new state and runs only after a completed install.
    void execute(QWidget *owner, int entryCount, int caretIndex, const QString &caretEntry,
                 const std::function<void()> &repaint);

private:
    bool alreadyInstalled(const QString &path);
    QString faceFor(const QString &path);
    bool sameBytes(const QString &a, const QString &b);
    void error(QWidget *owner, const QString &text);

    Platform &m_platform;
    TVqTTFinfo &m_reader;
    InstalledFontTable &m_table;
    TemporaryLoads &m_loads;
};

} // namespace typoscope
