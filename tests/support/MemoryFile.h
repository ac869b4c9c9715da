#pragma once
// A RandomAccessFile over bytes in memory, for tests and the fuzz target: the
// naming reader sees exactly these bytes, and a read error or an unknown size
// can be made to happen on purpose.

#include "platform/Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

namespace typoscope::test {

class MemoryFile : public RandomAccessFile {
public:
    explicit MemoryFile(std::string bytes) : m_bytes(std::move(bytes)) {}
    MemoryFile(const void *data, std::size_t size) : m_bytes(static_cast<const char *>(data), size) {}

    // Reads that touch bytes at or after this offset fail with EIO.
    void failReadsFrom(std::int64_t offset) { m_failFrom = offset; }
    void failSize() { m_sizeFails = true; }
    int readCount() const { return m_reads; }

    std::int64_t size() const override { return m_sizeFails ? -1 : static_cast<std::int64_t>(m_bytes.size()); }
    std::uint32_t attributes() const override { return 0100644; }
    int readAt(std::int64_t offset, void *buffer, std::size_t length, std::size_t &bytesRead) override
    {
        ++m_reads;
        bytesRead = 0;
        if (offset < 0)
            return EINVAL;
        const auto size = static_cast<std::int64_t>(m_bytes.size());
        if (offset >= size)
            return 0;
        std::size_t available = std::min<std::size_t>(length, static_cast<std::size_t>(size - offset));
        bool fails = false;
        if (m_failFrom >= 0 && offset + static_cast<std::int64_t>(available) > m_failFrom) {
            available = offset < m_failFrom ? static_cast<std::size_t>(m_failFrom - offset) : 0;
            fails = true;
        }
        std::memcpy(buffer, m_bytes.data() + offset, available);
        bytesRead = available;
        return fails ? EIO : 0;
    }

private:
    std::string m_bytes;
    std::int64_t m_failFrom = -1;
    bool m_sizeFails = false;
    int m_reads = 0;
};

} // namespace typoscope::test
