/*
 * Does the atomic replacement with POSIX calls on the path's encoded bytes. A temporary is created
 * exclusively beside the target with a random suffix, filled, given the target's permission bits,
 * synced and closed, then renamed over the target. replaceFileContents does all of this in one
 * call. makeTemporaryCopy and replaceWithTemporary split it so a writer can edit the temporary
 * between them. On failure the temporary is unlinked and the reason comes back as text, and
 * removeStaleTemporaries unlinks old regular files whose names have the same shape.
 */
#include "platform/FileReplace.h"

#include "platform/PathCodec.h"
#include "platform/linux/RegularFile.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace typoscope {
namespace {

// Decoded as local 8-bit so that messages in a non-English locale keep their characters.
QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// "a/b" gives "a", "/x" gives "/" and a bare "x" gives ".", the current folder.
QByteArray folderOf(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    if (slash < 0)
        return ".";
    return slash == 0 ? QByteArray("/") : path.left(slash);
}

// Accepts exactly six characters from A-Z, a-z and 0-9, the shape createTemporary makes.
bool isRandomPart(QByteArrayView text)
{
    if (text.size() != kTemporaryRandomLength)
        return false;
    for (const char c : text) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// A new, exclusive temporary beside target; the umask applies to mode.
int createTemporary(const QByteArray &target, mode_t mode, QByteArray &name)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // Only a name clash (EEXIST) draws a new name; any other error returns -1 at once with errno
    // set.
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = target + kTemporaryTag;
        for (int i = 0; i < kTemporaryRandomLength; ++i)
            name += alphabet[QRandomGenerator::global()->bounded(int(sizeof alphabet - 1))];
        // O_EXCL with O_NOFOLLOW never opens an existing entry, a symbolic link included.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    // After 100 clashes the caller still finds a reason in errno.
    errno = EEXIST;
    return -1;
}

// Fills an open temporary, keeps the target's permission bits, syncs and closes it.
QString finishTemporary(int fd, const QByteArray &target, QByteArrayView bytes)
{
    int error = 0;
    if (!writeAll(fd, bytes))
        error = errno ? errno : EIO;
    struct stat info;
    // A missing target makes stat fail and skips fchmod, so a new file keeps 0666 less the umask;
    // 07777 keeps the special bits and drops the file-type bits.
    if (!error && ::stat(target.constData(), &info) == 0 && ::fchmod(fd, info.st_mode & 07777) != 0)
        error = errno;
    // Syncing before the rename keeps a crash from leaving the name on a file whose data never
    // reached the disk.
    if (!error && ::fsync(fd) != 0)
        error = errno;
    // Close runs even after an earlier error, but its own error is reported only when nothing
    // failed before it.
    if (::close(fd) != 0 && !error)
        error = errno;
    return error ? QStringLiteral("cannot write a temporary file beside it: ") + systemReason(error) : QString();
}

} // namespace

QString replaceFileContents(const QString &path, QByteArrayView bytes)
{
    const QByteArray target = encodePath(path);
    QByteArray temporary;
    const int fd = createTemporary(target, 0666, temporary);
    if (fd < 0)
        return QStringLiteral("cannot create a file in %1: %2").arg(decodePath(folderOf(target)), systemReason(errno));
    QString why = finishTemporary(fd, target, bytes);
    // The rename is the atomic step, so readers see the old contents or the new, never part of
    // them.
    if (why.isEmpty() && ::rename(temporary.constData(), target.constData()) != 0)
        why = QStringLiteral("cannot rename a temporary file over it: ") + systemReason(errno);
    if (!why.isEmpty())
        ::unlink(temporary.constData());
    return why;
}

QString makeTemporaryCopy(const QString &path, QString *why)
{
    const QByteArray target = encodePath(path);
    QByteArray contents;
    // O_NONBLOCK keeps a FIFO at path from blocking; a missing or unreadable file leaves contents
    // empty, so the copy starts empty.
    const int in = ::open(target.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (in >= 0) {
        contents = readAll(in);
        ::close(in);
    }
    QByteArray temporary;
    const int fd = createTemporary(target, 0666, temporary);
    QString error =
        fd < 0 ? QStringLiteral("cannot create a file in %1: %2").arg(decodePath(folderOf(target)), systemReason(errno))
               : finishTemporary(fd, target, contents);
    if (!error.isEmpty()) {
        // A descriptor at zero or above means the temporary exists; finishTemporary has already
        // closed it.
        if (fd >= 0)
            ::unlink(temporary.constData());
        if (why)
            *why = error;
        return {};
    }
    return decodePath(temporary);
}

QString replaceWithTemporary(const QString &temporary, const QString &path)
{
    const QByteArray from = encodePath(temporary);
    QString why;
    // fsync on any descriptor of the file flushes what the writer wrote through its own.
    const int fd = ::open(from.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0)
        why = QStringLiteral("cannot sync the temporary file: ") + systemReason(errno);
    if (fd >= 0)
        ::close(fd);
    if (why.isEmpty() && ::rename(from.constData(), encodePath(path).constData()) != 0)
        why = QStringLiteral("cannot rename a temporary file over it: ") + systemReason(errno);
    if (!why.isEmpty())
        ::unlink(from.constData());
    return why;
}

int removeStaleTemporaries(const QString &path, std::chrono::seconds minimumAge)
{
    const QByteArray target = encodePath(path);
    const QByteArray folder = folderOf(target);
    // For "/h/a.ini" the prefix is "a.ini.typoscope-"; with no slash, lastIndexOf gives -1 and the
    // whole name is kept.
    const QByteArray prefix = target.mid(target.lastIndexOf('/') + 1) + kTemporaryTag;
    DIR *dir = ::opendir(folder.constData());
    if (!dir)
        return 0;
    const std::time_t now = std::time(nullptr);
    int removed = 0;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView name(entry->d_name);
        if (!name.startsWith(prefix))
            continue;
        const QByteArrayView rest = name.sliced(prefix.size());
        // Ours exactly, or a name another writer made from ours by appending to it.
        const bool ours =
            isRandomPart(rest) || (rest.size() > kTemporaryRandomLength + 1 && rest[kTemporaryRandomLength] == '.' &&
                                   isRandomPart(rest.first(kTemporaryRandomLength)));
        if (!ours)
            continue;
        struct stat info;
        // Links and folders are skipped, never followed.
        if (::fstatat(::dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        // With a minimumAge of 600 s, a file changed 300 s ago stays; a modification time in the
        // future gives a negative age and stays too.
        if (now - info.st_mtime < minimumAge.count())
            continue;
        // Removing relative to the open folder resolves the name in the very folder that was read.
        if (::unlinkat(::dirfd(dir), entry->d_name, 0) == 0)
            ++removed;
    }
    ::closedir(dir);
    return removed;
}

} // namespace typoscope
