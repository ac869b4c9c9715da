#pragma once
// The three commands that hand the caret entry to an outside program: the
// character map (`acCharmap`: the file loaded and published, its face written
// to "Win.ini", our character map restarted on it), the font viewer
// (`acWinsample`) and the file's property sheet (`acProperties`). The
// programs are our own helpers, found beside the program or in the
// installation's program folder and started with the entry as one argument;
// the program never waits for them. Threading: user-interface thread only.

#include <QString>

#include <functional>

class QWidget;

namespace typoscope {

class Platform;
class TemporaryLoads;

inline const QString kCharmapErrorText = QStringLiteral("Cannot open Windows Charmap.exe");
inline const QString kCharacterMapProgram = QStringLiteral("typoscope-charmap");
inline const QString kFontViewerProgram = QStringLiteral("typoscope-fontview");

// The enabling rules: a non-empty list, and for the character map a caret
// entry whose extension, upper-cased, is not ".PFM".
bool charmapEnabled(int entryCount, const QString &caretEntry);
bool winsampleEnabled(int entryCount);
bool propertiesEnabled(int entryCount);

class ExternalViewers {
public:
    // Writes the face under "Font" in "Win.ini" (both sections); false when
    // the file could not be written.
    using WinIniWriter = std::function<bool(const QString &face)>;

    ExternalViewers(Platform &platform, TemporaryLoads &loads, WinIniWriter writeWinIni);

    // caretEntry is empty when the list has no caret entry.
    void charmapExecute(QWidget *owner, const QString &caretEntry);
    // Raises the silent abort on an empty list.
    void winsampleExecute(int entryCount, const QString &caretEntry);
    void propertiesExecute(const QString &caretEntry);

    // Whether a character map runs: only our own helper counts, found by the
    // name it owns on the session bus; no other program's window ever does.
    bool FindTopWindowByTitle();
    // The file's property sheet.
    void ShowFileProperties(const QString &path);

    // A helper program's path: in the running program's folder, else in the
    // installation's program folder; empty when neither holds it.
    QString findHelper(const QString &program);
    // The face the samples list draws the entry's sample with.
    QString entrySampleFace(const QString &path);

private:
    Platform &m_platform;
    TemporaryLoads &m_loads;
    WinIniWriter m_writeWinIni;
};

} // namespace typoscope
