#pragma once
// The one door through which the program reaches the operating system: the
// Windows services the program was designed around, each realised by the real
// Linux mechanism in LinuxPlatform. Tests hand in a recording double instead.
// Threading: user-interface thread only.

#include "platform/Files.h"
#include "platform/FontServices.h"
#include "platform/Registry.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QWidget;

namespace typoscope {

// GetVersionExW's record; only the two fields the program reads.
struct OsVersionRecord {
    std::uint32_t platformId = 0; // 1 = 9x family, 2 = NT family
    std::uint32_t majorVersion = 0;
    std::uint32_t minorVersion = 0;
};

// The four numbers of the program file's version resource.
struct FileVersion {
    std::uint16_t major = 0, minor = 0, release = 0, build = 0;
};

enum class SpecialFolder {
    Fonts,     // CSIDL_FONTS: the per-user font folder fontconfig reads
    AppData,   // CSIDL_APPDATA: the user's configuration folder
    Temporary, // a folder private to this run
    System,    // the folder of the running program
    Windows,   // the installation's program folder
};

enum class MessageKind { Plain, Information, Confirmation, Error };
enum class MessageButtons { Ok, YesCancel, Cancel };
enum class MessageAnswer { Ok, Yes, Cancel };

enum class ShellVerb { Open, Explore, Properties };

class Platform {
public:
    virtual ~Platform() = default;

    // --- Shell: special folders. Paths are clean and absolute; Fonts is always
    // the same string and exists after start-up.
    virtual QString specialFolder(SpecialFolder folder) = 0;

    // --- Files.
    // Calls the sink with every name of a folder in its on-disk bytes (decode
    // with decodePath); false when the enumeration cannot start. The
    // path for big folders: nothing is decoded that the caller does not keep.
    virtual bool
    forEachDirectoryEntry(const QString &folder,
                          const std::function<void(QByteArrayView encodedName, bool isDirectory)> &sink) = 0;
    virtual bool fileExists(const QString &path) = 0; // any non-directory entry
    virtual bool directoryExists(const QString &path) = 0;
    // Opens a regular file for positioned reads; a FIFO, device or socket is
    // refused without blocking. errorCode receives the system's code on failure.
    virtual std::unique_ptr<RandomAccessFile> openRegularFile(const QString &path, int &errorCode) = 0;
    virtual bool deleteFile(const QString &path) = 0;
    virtual bool copyFile(const QString &from, const QString &to, bool failIfExists) = 0;
    // The system's words for why the last failed copyFile failed.
    virtual QString lastFileErrorText() = 0;

    // --- User interaction.
    virtual MessageAnswer messageBox(QWidget *owner, MessageKind kind, MessageButtons buttons, const QString &caption,
                                     const QString &text) = 0;
    virtual void beep() = 0;
    // Starts the desktop's handler and returns at once; the result is advisory.
    virtual bool shellExecute(ShellVerb verb, const QString &target, const QString &parameters = {}) = 0;
    // WM_FONTCHANGE: tells the session that the fonts this process makes
    // available to other programs are now publishedFonts (FontPublication.h).
    virtual void broadcastFontChange(const QStringList &publishedFonts) = 0;

    // --- Process and version.
    virtual OsVersionRecord versionRecord() = 0;
    virtual FileVersion programFileVersion() = 0;
    virtual bool isProcessElevated() = 0;

    // --- Registry and fonts.
    virtual Registry &registry() = 0;
    virtual FontServices &fonts() = 0;
};

} // namespace typoscope
