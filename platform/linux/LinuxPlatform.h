#pragma once
// The real Linux realisation of Platform: XDG folders, POSIX files, Qt's
// message boxes, the desktop's handlers, FreeType/HarfBuzz/fontconfig fonts.

#include "platform/Platform.h"

#include <QByteArray>
#include <QList>

#include <memory>

namespace typoscope {

class LinuxRegistry;
class LinuxFontServices;
class SessionFontPublisher;
class LinuxExternalPrograms;

class LinuxPlatform : public Platform {
public:
    LinuxPlatform();
    // The private temporary folder is made in the first of these folders
    // where mkdtemp succeeds.
    explicit LinuxPlatform(QList<QByteArray> temporaryBases);
    ~LinuxPlatform() override;

    QString specialFolder(SpecialFolder folder) override;
    bool forEachDirectoryEntry(const QString &folder, const std::function<void(QByteArrayView, bool)> &sink) override;
    bool forEachWantedDirectoryEntry(const QString &folder, const std::function<bool(QByteArrayView)> &wanted,
                                     const std::function<void(QByteArrayView, bool)> &sink) override;
    bool fileExists(const QString &path) override;
    bool directoryExists(const QString &path) override;
    std::unique_ptr<RandomAccessFile> openRegularFile(const QString &path, int &errorCode) override;
    bool deleteFile(const QString &path) override;
    bool copyFile(const QString &from, const QString &to, bool failIfExists) override;
    QString lastFileErrorText() override;

    MessageAnswer messageBox(QWidget *owner, MessageKind kind, MessageButtons buttons, const QString &caption,
                             const QString &text) override;
    void beep() override;
    bool shellExecute(ShellVerb verb, const QString &target, const QString &parameters) override;
    void broadcastFontChange(const QStringList &publishedFonts) override;

    OsVersionRecord versionRecord() override;
    FileVersion programFileVersion() override;
    bool isProcessElevated() override;

    Registry &registry() override;
    FontServices &fonts() override;
    ExternalPrograms &externalPrograms() override;

private:
    // Replaces an existing target whole, never leaving half a file.
    // Returns 0 or the system's error code.
    int replacingCopy(const QString &from, const QString &to);

    QString m_fontsFolder;
    QString m_appDataFolder;
    int m_lastFileError = 0;
    QList<QByteArray> m_temporaryBases;
    // Made on first use, removed by the destructor; empty while none could be
    // made, so whatever needs it fails on its own.
    QString m_temporaryFolder;
    std::unique_ptr<LinuxFontServices> m_fonts;
    std::unique_ptr<LinuxRegistry> m_registry;
    std::unique_ptr<SessionFontPublisher> m_publisher; // made by the first broadcast
    std::unique_ptr<LinuxExternalPrograms> m_externalPrograms;
};

// The file URI of a path, as the desktop's D-Bus services take it.
QString fileUri(const QString &path);
// $XDG_RUNTIME_DIR, $TMPDIR (when set) and /tmp, in that order.
QList<QByteArray> defaultTemporaryBases();
// A new folder (mode 0700) in the first base where one can be made; empty
// when none can.
QString makePrivateFolder(const QList<QByteArray> &bases);

// Removes "//", "/./", "/../" and a trailing "/" (except for the root).
QString cleanAbsolutePath(const QString &path);

} // namespace typoscope
