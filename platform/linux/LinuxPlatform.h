#pragma once
// The real Linux realisation of Platform: XDG folders, POSIX files, Qt's
// message boxes, the desktop's handlers, FreeType/HarfBuzz/fontconfig fonts.

#include "platform/Platform.h"

#include <memory>

namespace typoscope {

class LinuxRegistry;
class LinuxFontServices;
class SessionFontPublisher;
class LinuxExternalPrograms;

class LinuxPlatform : public Platform {
public:
    LinuxPlatform();
    ~LinuxPlatform() override;

    QString specialFolder(SpecialFolder folder) override;
    std::optional<std::vector<DirectoryEntry>> enumerateDirectory(const QString &folder) override;
    bool forEachDirectoryEntry(const QString &folder, const std::function<void(QByteArrayView, bool)> &sink) override;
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
    QString m_fontsFolder;
    QString m_appDataFolder;
    int m_lastFileError = 0;
    QString m_temporaryFolder; // made on first use, removed by the destructor
    std::unique_ptr<LinuxFontServices> m_fonts;
    std::unique_ptr<LinuxRegistry> m_registry;
    std::unique_ptr<SessionFontPublisher> m_publisher; // made by the first broadcast
    std::unique_ptr<LinuxExternalPrograms> m_externalPrograms;
};

// The file URI of a path, as the desktop's D-Bus services take it.
QString fileUri(const QString &path);

// Removes "//", "/./", "/../" and a trailing "/" (except for the root).
QString cleanAbsolutePath(const QString &path);

} // namespace typoscope
