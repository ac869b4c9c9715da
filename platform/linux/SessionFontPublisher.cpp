/*
 * Each running copy publishes its fonts as a NUL-separated path list in a shared per-user folder,
 * beside a lock file it holds with flock while it lives. publish calls claim lazily to create and
 * lock that file once. It then replaces "<id>.fonts" through a temporary and rename and sends the
 * font-change signal on the session bus. readPublishedFonts collects ids from the lock names and
 * deletes the files of ids whose lock nobody holds. It merges the others' paths that still name
 * regular files, in id order and without duplicates.
 */
#include "platform/linux/SessionFontPublisher.h"

#include "platform/linux/RegularFile.h"

#include "platform/FontPublication.h"
#include "platform/PathCodec.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <optional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace typoscope {
namespace {

const QByteArray kLockSuffix = QByteArrayLiteral(".lock");
const QByteArray kListSuffix = QByteArrayLiteral(".fonts");

QByteArray folderBytes(const QString &folder)
{
    return encodePath(folder);
}

// The folder is private to the user; a missing parent is made with it.
bool makePrivateFolder(const QString &folder)
{
    const QByteArray path = folderBytes(folder);
    struct stat info;
    if (::lstat(path.constData(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const qsizetype slash = folder.lastIndexOf(QLatin1Char('/'));
    if (slash > 0)
        QDir().mkpath(folder.left(slash));
    return ::mkdir(path.constData(), 0700) == 0 || errno == EEXIST;
}

std::optional<QByteArray> readWhole(const QByteArray &path)
{
    // O_NOFOLLOW refuses a linked list file and O_NONBLOCK keeps a FIFO from blocking; anything
    // but a regular file gives nullopt.
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    QByteArray bytes = readAll(fd);
    ::close(fd);
    return bytes;
}

bool isRegularFile(const QByteArray &path)
{
    struct stat info;
    // Follows links, unlike readWhole: a listed font may be a link to a regular file.
    return ::stat(path.constData(), &info) == 0 && S_ISREG(info.st_mode);
}

// A lock file nobody holds belongs to a copy that ended without cleaning up.
bool heldByRunningCopy(const QByteArray &lockPath)
{
    const int fd = ::open(lockPath.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    // A shared non-blocking lock fails with EWOULDBLOCK only while another descriptor holds the
    // exclusive lock; a lock file that cannot be opened also counts as not held, and its files are
    // then deleted.
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

} // namespace

QString fontPublicationFolder()
{
    // Each variable is used only when it holds an absolute path: XDG_RUNTIME_DIR=/run/user/1000
    // gives /run/user/1000/typoscope; otherwise ~/.cache/typoscope.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (runtime.startsWith('/'))
        return QDir::cleanPath(decodePath(runtime) + QStringLiteral("/typoscope"));
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    if (cache.startsWith('/'))
        return QDir::cleanPath(decodePath(cache) + QStringLiteral("/typoscope"));
    return QDir::cleanPath(QDir::homePath() + QStringLiteral("/.cache/typoscope"));
}

QStringList readPublishedFonts(const QString &folder)
{
    const QByteArray base = folderBytes(folder) + '/';
    std::vector<QByteArray> ids;
    if (DIR *dir = ::opendir(base.constData())) {
        while (const dirent *entry = ::readdir(dir)) {
            const QByteArray name(entry->d_name);
            // A bare ".lock" is skipped, and "new-XXXXXX" temporaries never match the suffix.
            if (name.endsWith(kLockSuffix) && name.size() > kLockSuffix.size())
                ids.push_back(name.chopped(kLockSuffix.size()));
        }
        ::closedir(dir);
    }
    // Sorting makes the order stable: a path listed by several copies takes its place from the
    // smallest id.
    std::sort(ids.begin(), ids.end());
    QStringList fonts;
    for (const QByteArray &id : ids) {
        const QByteArray lockPath = base + id + kLockSuffix;
        const QByteArray listPath = base + id + kListSuffix;
        if (!heldByRunningCopy(lockPath)) {
            // The list goes first: a lock file alone is ignored as well.
            ::unlink(listPath.constData());
            ::unlink(lockPath.constData());
            continue;
        }
        const std::optional<QByteArray> list = readWhole(listPath);
        if (!list)
            continue;
        // The trailing NUL leaves an empty last piece, which is skipped.
        for (const QByteArray &path : list->split('\0')) {
            if (path.isEmpty() || !isRegularFile(path))
                continue;
            const QString decoded = decodePath(path);
            if (!fonts.contains(decoded))
                fonts.append(decoded);
        }
    }
    return fonts;
}

SessionFontPublisher::SessionFontPublisher(const QString &folder) : m_folder(folder) {}

SessionFontPublisher::~SessionFontPublisher()
{
    // Nothing was claimed, so there is nothing to remove; otherwise the list goes before the lock,
    // as readers expect.
    if (m_id.isEmpty())
        return;
    const QByteArray base = folderBytes(m_folder) + '/' + encodePath(m_id);
    ::unlink((base + kListSuffix).constData());
    ::unlink((base + kLockSuffix).constData());
    ::close(m_lockFd);
}

QString SessionFontPublisher::listFile() const
{
    return m_id.isEmpty() ? QString() : m_folder + QLatin1Char('/') + m_id + QString::fromLatin1(kListSuffix);
}

bool SessionFontPublisher::claim()
{
    if (!m_id.isEmpty())
        return true;
    if (!makePrivateFolder(m_folder))
        return false;
    // Locked before it gets its name, so a reader never finds our lock file free.
    QByteArray pattern = folderBytes(m_folder) + "/new-XXXXXX";
    const int fd = ::mkstemp(pattern.data());
    if (fd < 0)
        return false;
    // The id joins the process id with mkstemp's six unique characters, e.g. "4242-" plus those
    // six, and is Latin-1 because mkstemp's characters are ASCII.
    const QByteArray unique = pattern.right(6);
    const QByteArray id = QByteArray::number(::getpid()) + '-' + unique;
    const QByteArray lockPath = folderBytes(m_folder) + '/' + id + kLockSuffix;
    // Close-on-exec keeps a child process from inheriting the descriptor and holding the lock
    // after this copy ends; on any failure the temporary is removed and m_id stays empty, so the
    // next publish tries again.
    if (::fcntl(fd, F_SETFD, FD_CLOEXEC) != 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(pattern.constData(), lockPath.constData()) != 0) {
        ::unlink(pattern.constData());
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    m_id = QString::fromLatin1(id);
    return true;
}

bool SessionFontPublisher::publish(const QStringList &paths)
{
    bool written = claim();
    if (written) {
        QByteArray bytes;
        for (const QString &path : paths) {
            // A NUL would end the name early: such a path names no file.
            if (!path.contains(QChar(u'\0')))
                bytes += encodePath(path) + '\0';
        }
        // The temporary lies in the same folder, so rename replaces the list atomically: readers
        // see the old list or the new one whole, and after a failure the previous list stays.
        QByteArray temporary = folderBytes(m_folder) + "/new-XXXXXX";
        const int fd = ::mkstemp(temporary.data());
        written = fd >= 0;
        if (written) {
            written = writeAll(fd, bytes);
            // close is checked as well, since a write error may only be reported there.
            written = ::close(fd) == 0 && written;
            const QByteArray target = encodePath(listFile());
            written = written && ::rename(temporary.constData(), target.constData()) == 0;
            if (!written)
                ::unlink(temporary.constData());
        }
    }
    // Sent even when claiming or writing failed, so listeners always reread.
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected())
        bus.send(QDBusMessage::createSignal(kFontChangeObjectPath, kFontChangeInterface, kFontChangeSignal));
    return written;
}

} // namespace typoscope
