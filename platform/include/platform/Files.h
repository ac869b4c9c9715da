#pragma once
// Positioned reads from one opened regular file; closed by the destructor.
// Threading: one owner at a time.

#include <cstddef>
#include <cstdint>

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

} // namespace typoscope
