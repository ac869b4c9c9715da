/*
 * Provides the Linux platform. Folders come from the XDG variables, and directories and files are
 * reached through their raw path bytes. Copies replace a target only once written in full. Desktop
 * actions go to the file manager over the session bus, with local fallbacks. The constructor
 * builds the font services before the registry, which is handed them, and the destructor drops the
 * publisher, registry and fonts in that order before removing the private temporary folder. The
 * temporary folder, the font publisher and the external-program service are each made on first
 * use.
 */
#include "platform/linux/LinuxPlatform.h"

#include "platform/FontPublication.h"
#include "platform/PathCodec.h"
#include "platform/SystemPlatform.h"
#include "platform/Version.h"
#include "platform/linux/LinuxExternalPrograms.h"
#include "platform/linux/LinuxFontServices.h"
#include "platform/linux/LinuxRegistry.h"
#include "platform/linux/NoReplaceCopy.h"
#include "platform/linux/PropertiesDialog.h"
#include "platform/linux/RegularFile.h"
#include "platform/linux/SessionFontPublisher.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace typoscope {
namespace {

QString environmentFolder(const char *name, const QString &fallback)
{
    // Unset, empty or relative values fall back; for example, XDG_DATA_HOME=data is ignored.
    const QByteArray value = qgetenv(name);
    // The XDG rules ignore relative paths.
    if (!value.isEmpty() && value.startsWith('/'))
        return cleanAbsolutePath(decodePath(value));
    return cleanAbsolutePath(fallback);
}

// Owns an open descriptor and the stat taken when it was opened. size and attributes report that
// snapshot, not the file as it is now.
class PosixFile : public RandomAccessFile {
public:
    PosixFile(int fd, const struct stat &info) : m_fd(fd), m_info(info) {}
    ~PosixFile() override { ::close(m_fd); }
    std::int64_t size() const override { return m_info.st_size; }
    std::uint32_t attributes() const override { return m_info.st_mode; }
    // Uses pread, so reads share no file position, and loops over short reads and EINTR. Returns 0
    // or an errno value; at end of file bytesRead falls short, so 100 bytes asked at offset 950 of
    // a 1000-byte file gives 0 and 50.
    int readAt(std::int64_t offset, void *buffer, std::size_t length, std::size_t &bytesRead) override
    {
        bytesRead = 0;
        if (offset < 0)
            return EINVAL;
        auto *out = static_cast<char *>(buffer);
        while (bytesRead < length) {
            const ssize_t n = ::pread(m_fd, out + bytesRead, length - bytesRead,
                                      static_cast<off_t>(offset + static_cast<std::int64_t>(bytesRead)));
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            if (n == 0)
                break;
            bytesRead += static_cast<std::size_t>(n);
        }
        return 0;
    }

private:
    int m_fd;
    struct stat m_info;
};

// A file URL that names the path's exact bytes, whatever their encoding.
QUrl localFileUrl(const QString &path)
{
    // Only '/' and unreserved bytes stay as they are: a space becomes %20, and a non-UTF-8 byte
    // 0xE9 becomes %E9.
    return QUrl::fromEncoded("file://" + encodePath(path).toPercentEncoding("/"));
}

bool isDirectoryEntry(DIR *dir, const dirent *entry)
{
    // A d_type of folder settles it, and so does any other known type except a link. Links and
    // unknown types are resolved with fstatat relative to the open folder, following the link.
    if (entry->d_type == DT_DIR)
        return true;
    if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_LNK)
        return false;
    // A link to a folder counts as a folder, as a junction does.
    struct stat info;
    return ::fstatat(::dirfd(dir), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
}

// Our own property sheet where the desktop's file manager does not answer.
void showBuiltInProperties(const QString &path)
{
    // Deleted when closed, since nothing else owns it.
    auto *dialog = new PropertiesDialog(path);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
}

void openWithDefaultHandler(const QString &path)
{
    QDesktopServices::openUrl(localFileUrl(path));
}

void askFileManager(const QString &method, const QString &path, void (*fallback)(const QString &))
{
    // The fallback runs at once without a session bus, or later when the call fails or gets no
    // answer within 5000 ms.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        fallback(path);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.FileManager1"),
                                                       QStringLiteral("/org/freedesktop/FileManager1"),
                                                       QStringLiteral("org.freedesktop.FileManager1"), method);
    // FileManager1 takes a list of URIs and a startup id, left empty here.
    call << QStringList{fileUri(path)} << QString();
    // Asked without waiting; the fallback runs when no file manager answers.
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, 5000), qApp);
    // The watcher is parented to the application so it outlives this call, and it deletes itself
    // once finished.
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, qApp, [watcher, path, fallback] {
        if (watcher->isError())
            fallback(path);
        watcher->deleteLater();
    });
}

} // namespace

QString fileUri(const QString &path)
{
    // From the path's bytes, every byte outside the unreserved set escaped:
    // blanks, quotes, line breaks and any encoding reach the receiver intact.
    return QStringLiteral("file://") + QString::fromLatin1(encodePath(path).toPercentEncoding("/"));
}

QString cleanAbsolutePath(const QString &path)
{
    // An empty path stays empty rather than becoming the current folder. A relative one is
    // resolved against the current folder, so a/../b from /home/u gives /home/u/b.
    if (path.isEmpty())
        return path;
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
}

QList<QByteArray> defaultTemporaryBases()
{
    QList<QByteArray> bases;
    // The order is preference: XDG_RUNTIME_DIR, then TMPDIR, then /tmp, which is always last.
    // Empty or unset variables are skipped; relative values are kept here and skipped by
    // makePrivateFolder.
    for (const char *variable : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        const QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            bases.append(value);
    }
    bases.append(QByteArrayLiteral("/tmp"));
    return bases;
}

QString makePrivateFolder(const QList<QByteArray> &bases)
{
    for (const QByteArray &base : bases) {
        // A relative base would depend on the current folder; a name that does
        // not survive decoding would make every later use name another folder.
        if (!base.startsWith('/'))
            continue;
        // A base of /tmp or /tmp/ both give /tmp/typoscope-XXXXXX; mkdtemp replaces the six X's in
        // place.
        QByteArray pattern = base + (base.endsWith('/') ? "" : "/") + QByteArrayLiteral("typoscope-XXXXXX");
        // mkdtemp makes a new folder with mode 0700 or nothing at all.
        if (const char *made = ::mkdtemp(pattern.data()))
            return cleanAbsolutePath(decodePath(made));
    }
    // Empty when every base was relative or refused the folder.
    return {};
}

std::unique_ptr<Platform> createSystemPlatform()
{
    return std::make_unique<LinuxPlatform>();
}

LinuxPlatform::LinuxPlatform() : LinuxPlatform(defaultTemporaryBases()) {}

LinuxPlatform::LinuxPlatform(QList<QByteArray> temporaryBases) : m_temporaryBases(std::move(temporaryBases))
{
    const QString home = QDir::homePath();
    // With XDG_DATA_HOME unset and home /home/u, this gives /home/u/.local/share/fonts.
    m_fontsFolder =
        environmentFolder("XDG_DATA_HOME", home + QStringLiteral("/.local/share")) + QStringLiteral("/fonts");
    m_appDataFolder = environmentFolder("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
    // A new account may have no Fonts folder yet; the program's default folder must exist.
    QDir().mkpath(m_fontsFolder);
    // The fonts are made before the registry, which receives them by reference.
    m_fonts = std::make_unique<LinuxFontServices>(m_fontsFolder);
    m_registry = std::make_unique<LinuxRegistry>(m_appDataFolder, m_fontsFolder, *m_fonts);
}

LinuxPlatform::~LinuxPlatform()
{
    // Publisher first, then the registry, and the fonts it was given last.
    m_publisher.reset();
    m_registry.reset();
    m_fonts.reset();
    // Only a folder this run made: never the base it was made in.
    if (!m_temporaryFolder.isEmpty())
        QDir(m_temporaryFolder).removeRecursively();
}

QString LinuxPlatform::specialFolder(SpecialFolder folder)
{
    switch (folder) {
    case SpecialFolder::Fonts:
        return m_fontsFolder;
    case SpecialFolder::AppData:
        return m_appDataFolder;
    case SpecialFolder::Temporary:
        // Made on the first request. If that fails, the empty result is returned and the next
        // request tries again.
        if (m_temporaryFolder.isEmpty())
            m_temporaryFolder = makePrivateFolder(m_temporaryBases);
        return m_temporaryFolder;
    case SpecialFolder::System:
        return cleanAbsolutePath(QCoreApplication::applicationDirPath());
    case SpecialFolder::Windows:
        return cleanAbsolutePath(QStringLiteral(TYPOSCOPE_INSTALL_BINDIR));
    }
    return {};
}

bool LinuxPlatform::forEachDirectoryEntry(const QString &folder, const std::function<void(QByteArrayView, bool)> &sink)
{
    // No filter: every entry reaches the sink.
    return forEachWantedDirectoryEntry(folder, nullptr, sink);
}

bool LinuxPlatform::forEachWantedDirectoryEntry(const QString &folder,
                                                const std::function<bool(QByteArrayView)> &wanted,
                                                const std::function<void(QByteArrayView, bool)> &sink)
{
    // False only for an empty folder name or a folder that cannot be opened; a listing cut short
    // by a read error still returns true.
    if (folder.isEmpty())
        return false;
    DIR *dir = ::opendir(encodePath(folder).constData());
    if (!dir)
        return false;
    while (const dirent *entry = ::readdir(dir)) {
        const char *name = entry->d_name;
        const QByteArrayView view(name);
        // The name is tested first: a link it rules out is never followed.
        if (wanted && !wanted(view))
            continue;
        // The . and .. entries are reported as folders without a stat.
        if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0))) {
            sink(view, true);
            continue;
        }
        // Other entries may cost an fstatat when d_type does not settle them.
        sink(view, isDirectoryEntry(dir, entry));
    }
    ::closedir(dir);
    return true;
}

bool LinuxPlatform::fileExists(const QString &path)
{
    struct stat info;
    // stat follows links. Anything that exists and is not a folder counts as a file, devices and
    // sockets included.
    return !path.isEmpty() && ::stat(encodePath(path).constData(), &info) == 0 && !S_ISDIR(info.st_mode);
}

bool LinuxPlatform::directoryExists(const QString &path)
{
    struct stat info;
    return !path.isEmpty() && ::stat(encodePath(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::unique_ptr<RandomAccessFile> LinuxPlatform::openRegularFile(const QString &path, int &errorCode)
{
    struct stat info;
    // Fills info and errorCode. On success the descriptor passes to PosixFile, which closes it.
    const int fd = openRegularFileDescriptor(path, info, errorCode);
    if (fd < 0)
        return nullptr;
    return std::make_unique<PosixFile>(fd, info);
}

bool LinuxPlatform::deleteFile(const QString &path)
{
    return ::unlink(encodePath(path).constData()) == 0;
}

bool LinuxPlatform::copyFile(const QString &from, const QString &to, bool failIfExists)
{
    // The result is kept for lastFileErrorText, with 0 meaning success.
    m_lastFileError = failIfExists ? copyFileNoReplace(from, to) : replacingCopy(from, to);
    return m_lastFileError == 0;
}

int LinuxPlatform::replacingCopy(const QString &from, const QString &to)
{
    int error = 0;
    auto source = openRegularFile(from, error);
    if (!source)
        return error;
    // Written beside the target and moved into place, so a failed copy never
    // leaves a half-written font behind.
    const QByteArray target = encodePath(to);
    // mkstemp makes a uniquely named file in the target's folder. That keeps the final rename on
    // one file system, so it replaces the target in one step.
    QByteArray temporary = target + ".typoscope-XXXXXX";
    const int out = ::mkstemp(temporary.data());
    if (out < 0)
        return errno;
    // Keeps only the first error; failures while cleaning up never overwrite it.
    auto fail = [&error](int code) {
        if (error == 0)
            error = code;
    };
    // error is reused for the copy itself.
    error = 0;
    std::vector<char> buffer(1 << 16);
    std::int64_t offset = 0;
    // Copies in 64 KiB chunks at an advancing offset until a read returns nothing or an error is
    // recorded.
    while (error == 0) {
        std::size_t got = 0;
        if (const int readError = source->readAt(offset, buffer.data(), buffer.size(), got)) {
            fail(readError);
            break;
        }
        if (got == 0)
            break;
        std::size_t written = 0;
        while (written < got) {
            const ssize_t n = ::write(out, buffer.data() + written, got - written);
            if (n < 0 && errno == EINTR)
                continue;
            // A write that stores no bytes is treated as a full disk.
            if (n <= 0) {
                fail(n < 0 ? errno : ENOSPC);
                break;
            }
            written += static_cast<std::size_t>(n);
        }
        offset += static_cast<std::int64_t>(got);
    }
    // Copies the permission, setuid, setgid and sticky bits from the source's mode, masking off
    // the file type bits.
    if (error == 0 && ::fchmod(out, source->attributes() & 07777) != 0)
        fail(errno);
    // fsync and close run even after an error, so the descriptor is always closed.
    if (::fsync(out) != 0)
        fail(errno);
    if (::close(out) != 0)
        fail(errno);
    // Renamed only when every step succeeded; otherwise the temporary file is removed and the
    // target is left alone.
    if (error == 0 && ::rename(temporary.constData(), target.constData()) != 0)
        fail(errno);
    if (error != 0)
        ::unlink(temporary.constData());
    return error;
}

QString LinuxPlatform::lastFileErrorText()
{
    // The strerror text in the local encoding; empty when the last copy succeeded.
    return m_lastFileError == 0 ? QString() : QString::fromLocal8Bit(std::strerror(m_lastFileError));
}

MessageAnswer LinuxPlatform::messageBox(QWidget *owner, MessageKind kind, MessageButtons buttons,
                                        const QString &caption, const QString &text)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (kind) {
    case MessageKind::Plain:
        icon = QMessageBox::NoIcon;
        break;
    case MessageKind::Information:
        icon = QMessageBox::Information;
        break;
    case MessageKind::Confirmation:
        icon = QMessageBox::Question;
        break;
    case MessageKind::Error:
        icon = QMessageBox::Critical;
        break;
    }
    // Any value other than YesCancel or Cancel shows a single Ok.
    QMessageBox::StandardButtons standard = QMessageBox::Ok;
    if (buttons == MessageButtons::YesCancel)
        standard = QMessageBox::Yes | QMessageBox::Cancel;
    else if (buttons == MessageButtons::Cancel)
        standard = QMessageBox::Cancel;
    QMessageBox box(icon, caption, text, standard, owner);
    // Messages carry file and font names: text, never markup.
    box.setTextFormat(Qt::PlainText);
    // Any result other than Yes or Ok counts as Cancel.
    switch (box.exec()) {
    case QMessageBox::Yes:
        return MessageAnswer::Yes;
    case QMessageBox::Ok:
        return MessageAnswer::Ok;
    default:
        return MessageAnswer::Cancel;
    }
}

void LinuxPlatform::beep()
{
    QApplication::beep();
}

bool LinuxPlatform::shellExecute(ShellVerb verb, const QString &target, const QString &parameters)
{
    if (target.isEmpty())
        return false;
    // Explore and Properties are answered asynchronously, so true means only that the request was
    // sent.
    switch (verb) {
    case ShellVerb::Explore:
        askFileManager(QStringLiteral("ShowFolders"), target, openWithDefaultHandler);
        return true;
    case ShellVerb::Properties:
        askFileManager(QStringLiteral("ShowItemProperties"), target, showBuiltInProperties);
        return true;
    case ShellVerb::Open:
        break;
    }
    const QFileInfo info(target);
    // An executable file given parameters is started directly, with the parameters as one
    // argument; anything else goes to the desktop's handler.
    if (!parameters.isEmpty() && info.isFile() && info.isExecutable())
        return QProcess::startDetached(target, {parameters});
    // Absolute paths become file URLs built from their bytes; other targets are parsed as URLs as
    // given.
    const QUrl url = QDir::isAbsolutePath(target) ? localFileUrl(target) : QUrl(target);
    return QDesktopServices::openUrl(url);
}

void LinuxPlatform::broadcastFontChange(const QStringList &publishedFonts)
{
    // Made on the first broadcast, for the font publication folder.
    if (!m_publisher)
        m_publisher = std::make_unique<SessionFontPublisher>(fontPublicationFolder());
    m_publisher->publish(publishedFonts);
}

OsVersionRecord LinuxPlatform::versionRecord()
{
    // Linux has no such numbering; these values choose the NT font key.
    return {2, 10, 0};
}

FileVersion LinuxPlatform::programFileVersion()
{
    return {TYPOSCOPE_VERSION_MAJOR, TYPOSCOPE_VERSION_MINOR, TYPOSCOPE_VERSION_PATCH, TYPOSCOPE_VERSION_TWEAK};
}

bool LinuxPlatform::isProcessElevated()
{
    // No token elevation on Linux: an install that cannot write fails at the copy.
    return true;
}

Registry &LinuxPlatform::registry()
{
    return *m_registry;
}

FontServices &LinuxPlatform::fonts()
{
    return *m_fonts;
}

ExternalPrograms &LinuxPlatform::externalPrograms()
{
    // Made on first use and kept for the platform's lifetime.
    if (!m_externalPrograms)
        m_externalPrograms = std::make_unique<LinuxExternalPrograms>();
    return *m_externalPrograms;
}

} // namespace typoscope
