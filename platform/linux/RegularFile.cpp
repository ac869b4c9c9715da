/*
 * Opens and examines files by the bytes encodePath gives. The opener checks the type with fstat on
 * the descriptor it holds, so the verdict applies to the very file opened. writeAll and readAll
 * loop over partial transfers and EINTR.
 */
#include "platform/linux/RegularFile.h"

#include "platform/Files.h"
#include "platform/PathCodec.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace typoscope {

int openRegularFileDescriptor(const QString &path, struct stat &info, int &error)
{
    error = 0;
    if (path.isEmpty()) {
        error = ENOENT;
        return -1;
    }
    // O_NONBLOCK: opening a FIFO must not wait for a writer.
    const int fd = ::open(encodePath(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::fstat(fd, &info) != 0) {
        error = errno;
        ::close(fd);
        return -1;
    }
    if (!S_ISREG(info.st_mode)) {
        // Errors are chosen from the type: a folder gives EISDIR, and a FIFO, device or socket
        // gives EINVAL.
        error = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
        ::close(fd);
        return -1;
    }
    return fd;
}

bool isRegularFile(const QString &path)
{
    struct stat info;
    return !path.isEmpty() && ::stat(encodePath(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

std::optional<FileStamp> fileStamp(const QString &path)
{
    struct stat info;
    if (path.isEmpty() || ::stat(encodePath(path).constData(), &info) != 0 || S_ISDIR(info.st_mode))
        return std::nullopt;
    // Size plus modification time in nanoseconds: tv_sec 2 with tv_nsec 5 gives 2000000005; FIFOs
    // and devices get a stamp too, and only folders are refused.
    return FileStamp{info.st_size, info.st_mtim.tv_sec * 1000000000LL + info.st_mtim.tv_nsec};
}

bool writeAll(int fd, QByteArrayView bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        // A write of zero bytes also counts as failure, so the loop cannot spin without progress.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

QByteArray readAll(int fd)
{
    QByteArray bytes;
    char buffer[1 << 14];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // Stops at end of file or at an error other than EINTR, returning whatever was read
        // before.
        if (n <= 0)
            break;
        bytes.append(buffer, n);
    }
    return bytes;
}

} // namespace typoscope
