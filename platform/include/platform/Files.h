#pragma once
// Positioned reads from one opened regular file; closed by the destructor.
// The size and modification time of a file by its path's exact bytes.
// Threading: one owner at a time; fileStamp() any thread.

#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>

namespace typoscope {

class RandomAccessFile {
public:
    virtual ~RandomAccessFile() = default;
    virtual std::int64_t size() const = 0;
    // File-system attribute bits (st_mode on Linux).
    virtual std::uint32_t attributes() const = 0;
    // Reads up to length bytes at offset; returns 0 or the system's error code.
    // bytesRead tells how many arrived (fewer at the end of the file).
    virtual int readAt(std::int64_t offset, void *buffer, std::size_t length, std::size_t &bytesRead) = 0;
};

struct FileStamp {
    std::int64_t size = 0;
    std::int64_t modifiedNs = 0; // nanoseconds since the epoch
};

// What the entry a path names says now, links followed; nothing for a
// missing entry or a folder. The path is encoded back to its on-disk bytes,
// so a name that is not UTF-8 finds its own file.
std::optional<FileStamp> fileStamp(const QString &path);

} // namespace typoscope
