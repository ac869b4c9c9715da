#pragma once
// The naming reader: reads the English naming strings of a TrueType or
// OpenType file with a few positioned reads. The one place where the program
// parses font bytes itself, so every offset and length from the file is
// checked before use. Threading: user-interface thread, one call at a time.

#include "platform/Files.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>
#include <stdexcept>

namespace typoscope {

class Platform;

// What the reader fills. The name strings are 8-bit text in the Windows-1252
// code page (see the decoding rule in VqTTFinfo.cpp); consumers convert them.
struct tTTFList {
    QByteArray Copyright;          // name ID 0
    QByteArray Family;             // 1
    QByteArray Subfamily;          // 2
    QByteArray UniqueID;           // 3
    QByteArray FullName;           // 4
    QByteArray VersionString;      // 5
    QByteArray PostScriptName;     // 6
    QByteArray Trademark;          // 7
    QByteArray Manufacturer;       // 8
    QByteArray Designer;           // 9
    QByteArray Description;        // 10
    QByteArray VendorURL;          // 11
    QByteArray DesignerURL;        // 12
    QByteArray LicenseDescription; // 13
    QByteArray LicenseURL;         // 14
    std::uint16_t PlatformID = 0;  // of the last accepted full-name record
    std::uint16_t EncodingID = 0;
    std::uint16_t LanguageID = 0;
    QString FilePath;
    QString FileName; // the part after the last '/'
    std::int32_t FileSize = 0;
    std::uint16_t FileAttributes = 0; // low 16 bits of the mode bits
    std::int32_t ReadStage = 0;       // 0, 1 open tried, 2 opened, 3 header read, 300 + p
    std::uint16_t FullNameLength = 0; // half the bytes read for the last accepted full name
    std::uint16_t FamilyLength = 0;   // the same for the family name
};

// The string fields of name IDs 0 to 14, in the record's field order.
inline constexpr std::array<QByteArray tTTFList::*, 15> kNameFields = {
    &tTTFList::Copyright,      &tTTFList::Family,
    &tTTFList::Subfamily,      &tTTFList::UniqueID,
    &tTTFList::FullName,       &tTTFList::VersionString,
    &tTTFList::PostScriptName, &tTTFList::Trademark,
    &tTTFList::Manufacturer,   &tTTFList::Designer,
    &tTTFList::Description,    &tTTFList::VendorURL,
    &tTTFList::DesignerURL,    &tTTFList::LicenseDescription,
    &tTTFList::LicenseURL,
};

// Failures that leave the reader as an exception rather than as a code: an
// unknown file size, a seek outside the signed 32-bit range, a name string
// that cannot be read in full. Carries the input/output code.
class NamingReadError : public std::runtime_error {
public:
    explicit NamingReadError(int code);
    int code() const { return m_code; }

private:
    int m_code;
};

class TVqTTFinfo {
public:
    // The read-past-end code of the program's own file readers.
    static constexpr std::int16_t kReadPastEnd = 100;
    // What one read may cost, whatever the file: the walk for the naming
    // entry looks at no more than this many directory entries (64 KiB) from
    // offset 12, as a real directory is small and at the start of the file;
    // a naming table holds at most 65,535 records (its count is 16-bit), and
    // each accepted record reads at most 1020 bytes of string.
    static constexpr std::int64_t kMaxDirectoryEntries = 4096;
    static constexpr std::int64_t kMaxBytesRead = 12 + kMaxDirectoryEntries * 16 + 6 + 65535 * (12 + 1020);

    explicit TVqTTFinfo(Platform &platform);

    QByteArray Version() const { return QByteArrayLiteral("3.00.0"); }
    // The version is the reader's own: assigning leaves it as it is.
    void setVersion(const QByteArray &) {}

    // ErrorCode: 0 when the file was opened and the naming header and every
    // name record were read; else the open's system error code, or 100 for a
    // read past the end. -1 (nothing touched) when Info is null. Also throws
    // NamingReadError (see above); the file is closed on every path.
    void ReadFontInfo(const QString &FileName, tTTFList *Info, std::int16_t &ErrorCode);

    // The reading itself, on a file already opened: steps after the open.
    // Exposed so tests and the fuzz target can hand in bytes from memory.
    static void readOpenedFile(RandomAccessFile &file, const QString &path, tTTFList &info, std::int16_t &errorCode);

private:
    Platform &m_platform;
};

} // namespace typoscope
