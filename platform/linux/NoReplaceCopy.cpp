/*
 * Copies a file to a name that must not yet exist, never overwriting it, and returns 0 or an errno
 * value. copyFileNoReplace either creates the target exclusively and fills it in place, or fills a
 * temporary beside it and publishes that with link or with renameat2 and RENAME_NOREPLACE. When
 * the file system refuses a step, it falls back to the next. Each helper returns an errno value
 * rather than -1.
 */
#include "platform/linux/NoReplaceCopy.h"

#include "platform/PathCodec.h"
#include "platform/linux/RegularFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace typoscope {
namespace {

// Loops over short writes and retries EINTR; a write of 0 bytes becomes EIO so the loop cannot
// spin.
int writeAll(int out, const char *data, std::size_t length)
{
    while (length > 0) {
        const ssize_t n = ::write(out, data, length);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        data += n;
        length -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Copies the opened source into out, its permission bits too, and syncs.
int fillAndSync(int source, const struct stat &facts, int out)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t got = ::read(source, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return errno;
        if (got == 0)
            break;
        if (const int error = writeAll(out, buffer.data(), static_cast<std::size_t>(got)))
            return error;
    }
    // The 07777 mask keeps the setuid, setgid and sticky bits; EPERM is ignored so a copy whose
    // bits cannot be set still succeeds.
    if (::fchmod(out, facts.st_mode & 07777) != 0 && errno != EPERM)
        return errno;
    if (::fsync(out) != 0 && errno != EINVAL)
        return errno;
    return 0;
}

// The first error wins: closeChecked(fd, EIO) returns EIO even when close fails too.
int closeChecked(int fd, int error)
{
    const int closed = ::close(fd) == 0 ? 0 : errno;
    return error ? error : closed;
}

bool linksRefused(int error)
{
    return error == EPERM || error == EOPNOTSUPP || error == EMLINK || error == ENOSYS;
}

bool noReplaceRenameRefused(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

int exclusiveCreate(int source, const struct stat &facts, const QByteArray &to)
{
    // O_EXCL with O_NOFOLLOW gives EEXIST even for a dangling symlink. The mode stays 0600 until
    // fillAndSync applies the source's bits.
    const int out = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        return errno;
    const int error = closeChecked(out, fillAndSync(source, facts, out));
    // The file is ours: made by this call, so removing the half of it is safe.
    if (error)
        ::unlink(to.constData());
    return error;
}

} // namespace

int copyFileNoReplace(const QString &from, const QString &toPath, NoReplaceStep firstStep)
{
    int openError = 0;
    struct stat facts {};
    const int source = openRegularFileDescriptor(from, facts, openError);
    if (source < 0)
        return openError;
    // Closes the source on every return path below.
    struct SourceCloser {
        int fd;
        ~SourceCloser() { ::close(fd); }
    } closer{source};

    const QByteArray to = encodePath(toPath);
    // A name already taken is known before a large file is read; the link
    // below still refuses one that appears meanwhile.
    struct stat existing {};
    // lstat, so a dangling symlink also counts as a taken name.
    if (::lstat(to.constData(), &existing) == 0)
        return EEXIST;
    if (firstStep == NoReplaceStep::ExclusiveCreate)
        return exclusiveCreate(source, facts, to);

    // The temporary sits in the target's folder, so link and rename stay within one file system.
    QByteArray temporary = to + ".typoscope-XXXXXX";
    const int out = ::mkstemp(temporary.data());
    if (out < 0) {
        // A name near the length limit leaves no room for the temporary's suffix.
        return errno == ENAMETOOLONG ? exclusiveCreate(source, facts, to) : errno;
    }
    int error = closeChecked(out, fillAndSync(source, facts, out));
    bool fallBackToExclusive = false;
    bool renamed = false;
    if (!error) {
        NoReplaceStep step = firstStep;
        if (step == NoReplaceStep::HardLink) {
            // Fails with EEXIST if the target appeared meanwhile; the temporary is then unlinked
            // below.
            error = ::link(temporary.constData(), to.constData()) == 0 ? 0 : errno;
            if (linksRefused(error))
                step = NoReplaceStep::RenameNoReplace;
        }
        if (step == NoReplaceStep::RenameNoReplace) {
            error = ::renameat2(AT_FDCWD, temporary.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0
                        ? 0
                        : errno;
            renamed = error == 0;
            fallBackToExclusive = noReplaceRenameRefused(error);
        }
    }
    // After a successful link this also removes the temporary's name, leaving the target as the
    // file's only name.
    if (!renamed)
        ::unlink(temporary.constData());
    if (fallBackToExclusive) {
        // fillAndSync read the source to its end, so it is rewound before the exclusive copy.
        if (::lseek(source, 0, SEEK_SET) < 0)
            return errno;
        return exclusiveCreate(source, facts, to);
    }
    return error;
}

} // namespace typoscope
