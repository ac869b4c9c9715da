#pragma once
// The outside programs the main window hands its entries to: our own helper
// programs, found by the well-known name each owns on the session bus (never
// by a window title), started detached with their arguments as given (no
// shell), and asked to close. Threading: user-interface thread only.

#include <QString>
#include <QStringList>

namespace typoscope {

// The character map's name on the session bus, its object and interface.
inline const QString kCharacterMapBusName = QStringLiteral("com.korvanta.Typoscope.CharacterMap");
inline const QString kHelperObjectPath = QStringLiteral("/com/korvanta/Typoscope/Helper");
inline const QString kHelperInterface = QStringLiteral("com.korvanta.Typoscope.Helper");
// The longest the program waits for a helper to answer a close request.
inline constexpr int kHelperCloseTimeoutMs = 2000;

class ExternalPrograms {
public:
    virtual ~ExternalPrograms() = default;
    // Whether our helper owning busName runs in this session; false without a
    // session bus.
    virtual bool helperRunning(const QString &busName) = 0;
    // Asks that helper to close, waiting at most kHelperCloseTimeoutMs for its
    // answer; false when none answered.
    virtual bool closeHelper(const QString &busName) = 0;
    // Starts program with exactly these arguments, detached, and returns at
    // once; false when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
    // Whether path names an executable regular file.
    virtual bool isExecutableFile(const QString &path) = 0;
};

} // namespace typoscope
