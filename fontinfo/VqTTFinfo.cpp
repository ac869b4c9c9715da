#include "fontinfo/VqTTFinfo.h"

#include "platform/Platform.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <limits>
#include <memory>

namespace typoscope {

namespace {

constexpr std::int64_t kFirstDirectoryEntry = 12; // after the offset table
constexpr std::size_t kDirectoryEntrySize = 16;
constexpr std::size_t kNamingHeaderSize = 6;
constexpr std::size_t kNameRecordSize = 12;
constexpr std::size_t kMaxStringBytes = 1020;
// Positions are signed 32-bit numbers, as in the file format's own offsets
// once they are taken as seek targets.
constexpr std::int64_t kLastSeekablePosition = std::numeric_limits<std::int32_t>::max();
// Directory entries are fetched this many bytes at a time (256 entries).
constexpr std::size_t kWalkBlockSize = 4096;
// A click on a huge file without a naming entry near its start costs 16
// reads, not a walk through gigabytes.
constexpr std::int64_t kWalkEnd =
    kFirstDirectoryEntry + TVqTTFinfo::kMaxDirectoryEntries * std::int64_t(kDirectoryEntrySize);

constexpr std::uint16_t kPlatformMicrosoft = 3;

std::uint16_t bigEndian16(const unsigned char *bytes)
{
    return static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]);
}

std::uint32_t bigEndian32(const unsigned char *bytes)
{
    return std::uint32_t(bytes[0]) << 24 | std::uint32_t(bytes[1]) << 16 | std::uint32_t(bytes[2]) << 8 |
           std::uint32_t(bytes[3]);
}

// Codes travel as signed 16-bit numbers; anything that would not fit (or a
// file implementation reporting nonsense) becomes a plain input/output error.
std::int16_t asErrorCode(int code)
{
    return code > 0 && code <= std::numeric_limits<std::int16_t>::max() ? static_cast<std::int16_t>(code)
                                                                        : static_cast<std::int16_t>(EIO);
}

void seekTo(std::int64_t position)
{
    if (position < 0 || position > kLastSeekablePosition)
        throw NamingReadError(EINVAL);
}

// Reads exactly length bytes: 0, the system's code, or 100 when the file ends
// first. Reading nothing always succeeds, wherever the position lies.
int readExactly(RandomAccessFile &file, std::int64_t position, unsigned char *buffer, std::size_t length)
{
    if (length == 0)
        return 0;
    std::size_t got = 0;
    if (const int error = file.readAt(position, buffer, length, got); error != 0)
        return error;
    return got < length ? TVqTTFinfo::kReadPastEnd : 0;
}

// Walks the 16-byte entries from offset 12 until one tagged "name", whatever
// the directory's own table count says, so it may run past the directory
// (most collections do), up to TVqTTFinfo::kMaxDirectoryEntries entries. Returns 0 with
// the table's offset, or the code of the read that ended the walk (the
// read-past-end code when the bound ends it). A block of entries is read at a
// time; the outcome is the same as entry by entry.
int findNamingTable(RandomAccessFile &file, std::uint32_t &tableOffset)
{
    std::array<unsigned char, kWalkBlockSize> block;
    std::int64_t position = kFirstDirectoryEntry;
    for (;;) {
        if (position >= kWalkEnd)
            return TVqTTFinfo::kReadPastEnd;
        const std::int64_t entriesLeft = (kWalkEnd - position) / std::int64_t(kDirectoryEntrySize);
        const std::size_t length =
            static_cast<std::size_t>(std::min<std::int64_t>(entriesLeft, kWalkBlockSize / kDirectoryEntrySize)) *
            kDirectoryEntrySize;
        std::size_t got = 0;
        const int error = file.readAt(position, block.data(), length, got);
        got = std::min(got, length);
        for (std::size_t at = 0; at + kDirectoryEntrySize <= got; at += kDirectoryEntrySize) {
            if (std::memcmp(block.data() + at, "name", 4) == 0) {
                tableOffset = bigEndian32(block.data() + at + 8);
                return 0;
            }
        }
        if (error != 0)
            return error;
        if (got < length)
            return TVqTTFinfo::kReadPastEnd;
        position += static_cast<std::int64_t>(length);
    }
}

// Hands out the name records one after another, fetching a block of them per
// read; the outcome is the same as reading record by record, including where
// a short or failed read stops the sequence.
class RecordCursor {
public:
    RecordCursor(RandomAccessFile &file, std::int64_t first) : m_file(file), m_position(first), m_start(first) {}

    std::int64_t position() const { return m_position; }

    // Copies the next record: 0, or the code of the read that could not give it.
    int next(unsigned char *record, int recordsLeft)
    {
        if (m_position + std::int64_t(kNameRecordSize) > m_start + std::int64_t(m_got)) {
            if (m_ended)
                return m_code;
            refill(recordsLeft);
            if (m_position + std::int64_t(kNameRecordSize) > m_start + std::int64_t(m_got))
                return m_code;
        }
        std::memcpy(record, m_block.data() + (m_position - m_start), kNameRecordSize);
        m_position += std::int64_t(kNameRecordSize);
        return 0;
    }

private:
    void refill(int recordsLeft)
    {
        const std::size_t length =
            std::min<std::size_t>(std::size_t(recordsLeft), m_block.size() / kNameRecordSize) * kNameRecordSize;
        m_start = m_position;
        std::size_t got = 0;
        const int error = m_file.readAt(m_start, m_block.data(), length, got);
        m_got = std::min(got, length);
        m_ended = error != 0 || m_got < length;
        m_code = error != 0 ? error : TVqTTFinfo::kReadPastEnd;
    }

    RandomAccessFile &m_file;
    std::array<unsigned char, 341 * kNameRecordSize> m_block;
    std::int64_t m_position;
    std::int64_t m_start;
    std::size_t m_got = 0;
    bool m_ended = false;
    int m_code = TVqTTFinfo::kReadPastEnd;
};

bool isAcceptedRecord(std::uint16_t platformId, std::uint16_t encodingId, std::uint16_t languageId)
{
    // Microsoft, symbol or Unicode BMP, any English sublanguage or French (Canada).
    return platformId == kPlatformMicrosoft && encodingId <= 1 && ((languageId & 0xFF) == 0x09 || languageId == 0x0C0C);
}

// Keeps every odd byte and the printable ASCII even bytes: UTF-16BE Latin-1
// text becomes 8-bit text, and plain 8-bit text mostly survives.
QByteArray decodeName(const unsigned char *bytes, std::size_t length)
{
    QByteArray text;
    text.reserve(static_cast<qsizetype>(length));
    for (std::size_t i = 0; i < length; ++i) {
        const unsigned char byte = bytes[i];
        if (i % 2 == 1 || (byte >= 0x20 && byte <= 0x7E))
            text.append(static_cast<char>(byte));
    }
    return text;
}

} // namespace

NamingReadError::NamingReadError(int code)
    : std::runtime_error("naming table read failed with code " + std::to_string(code)), m_code(code)
{}

TVqTTFinfo::TVqTTFinfo(Platform &platform) : m_platform(platform) {}

void TVqTTFinfo::ReadFontInfo(const QString &FileName, tTTFList *Info, std::int16_t &ErrorCode)
{
    ErrorCode = -1;
    if (!Info)
        return;
    Info->ReadStage = 0;

    Info->ReadStage = 1;
    int openError = 0;
    const std::unique_ptr<RandomAccessFile> file = m_platform.openRegularFile(FileName, openError);
    if (!file) {
        ErrorCode = asErrorCode(openError);
        return;
    }
    ErrorCode = 0;
    readOpenedFile(*file, FileName, *Info, ErrorCode);
}

void TVqTTFinfo::readOpenedFile(RandomAccessFile &file, const QString &path, tTTFList &info, std::int16_t &errorCode)
{
    info = tTTFList{};
    info.ReadStage = 2;
    info.FilePath = path;
    info.FileName = path.mid(path.lastIndexOf(u'/') + 1);
    const std::int64_t size = file.size();
    if (size < 0)
        throw NamingReadError(EIO);
    // The record's size field is 32-bit; a bigger file reads as the largest.
    info.FileSize = static_cast<std::int32_t>(std::min<std::int64_t>(size, kLastSeekablePosition));
    info.FileAttributes = static_cast<std::uint16_t>(file.attributes() & 0xFFFF);

    std::uint32_t table = 0;
    if (const int code = findNamingTable(file, table); code != 0) {
        errorCode = asErrorCode(code);
        return;
    }

    seekTo(table);
    std::array<unsigned char, kNamingHeaderSize> header;
    if (const int code = readExactly(file, table, header.data(), header.size()); code != 0) {
        errorCode = asErrorCode(code);
        return;
    }
    errorCode = 0;
    info.ReadStage = 3;

    const std::uint16_t count = bigEndian16(header.data() + 2);
    const std::int64_t storage = std::int64_t(table) + bigEndian16(header.data() + 4);
    RecordCursor records(file, std::int64_t(table) + std::int64_t(kNamingHeaderSize));
    std::array<unsigned char, kMaxStringBytes> string;
    for (int p = 1; p <= count; ++p) {
        seekTo(records.position());
        std::array<unsigned char, kNameRecordSize> record{};
        if (const int code = records.next(record.data(), count - p + 1); code != 0) {
            errorCode = asErrorCode(code);
            return;
        }
        const std::uint16_t platformId = bigEndian16(record.data());
        const std::uint16_t encodingId = bigEndian16(record.data() + 2);
        const std::uint16_t languageId = bigEndian16(record.data() + 4);
        const std::uint16_t nameId = bigEndian16(record.data() + 6);
        const std::uint16_t length = bigEndian16(record.data() + 8);
        const std::uint16_t offset = bigEndian16(record.data() + 10);
        if (!isAcceptedRecord(platformId, encodingId, languageId))
            continue;
        info.ReadStage = platformId * 100 + p;

        const std::int64_t stringPosition = storage + offset;
        seekTo(stringPosition);
        const std::size_t n = std::min<std::size_t>(length, kMaxStringBytes);
        // Also for names stored nowhere: a string that is not there is a broken table.
        if (const int code = readExactly(file, stringPosition, string.data(), n); code != 0)
            throw NamingReadError(code);
        const QByteArray decoded = decodeName(string.data(), n);

        if (nameId < kNameFields.size()) {
            QByteArray &field = info.*kNameFields[nameId];
            if (field.isEmpty() && !decoded.isEmpty())
                field = decoded;
        }
        // The numbers describe the last accepted record, the strings the first.
        if (nameId == 1) {
            info.FamilyLength = static_cast<std::uint16_t>(n / 2);
        } else if (nameId == 4) {
            info.PlatformID = platformId;
            info.EncodingID = encodingId;
            info.LanguageID = languageId;
            info.FullNameLength = static_cast<std::uint16_t>(n / 2);
        }
    }
    errorCode = 0;
}

} // namespace typoscope
