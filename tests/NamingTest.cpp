/*
 * Tests the font naming reader TVqTTFinfo on crafted fonts and on real files. readOpenedFile runs
 * on in-memory files from the test builders, and ReadFontInfo runs on files on disk through a
 * platform. Each parameterised table of cases gives the bytes or a file factory, plus the expected
 * record, returned code, thrown NamingReadError code and ReadStage. readFrom folds both kinds of
 * ending into one ReadOutcome, so each case can check either. Record cases start from the record
 * that an empty naming table yields and patch in only the differences, while other groups check
 * the walk's bound, signed 32-bit positions, damaged directories, file-system errors and that
 * opened files are closed again.
 */
#include "fontinfo/VqTTFinfo.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/MemoryFile.h"
#include "support/NamingTableBuilder.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QByteArrayList>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <utility>

#include <sys/stat.h> // mkfifo: the test needs a FIFO on disk

using namespace typoscope;
using namespace typoscope::test;

namespace {

// Only names the in-memory files given to readOpenedFile; the record tests expect FilePath to be
// this string and FileName its last part, Crafted.ttf.
const QString kCraftedPath = QStringLiteral("/fonts/Crafted.ttf");

// Holds both ways a read can end: the code returned through the reference argument, or the code
// carried by a NamingReadError, with threw telling which of the two applies.
struct ReadOutcome {
    tTTFList info;
    std::int16_t code = 0;
    bool threw = false;
    int thrownCode = 0;
};

// Catches only NamingReadError, so any other exception still fails the test; info and code keep
// whatever the reader wrote before a throw, which the failure cases rely on.
ReadOutcome readFrom(MemoryFile &file)
{
    ReadOutcome outcome;
    try {
        TVqTTFinfo::readOpenedFile(file, kCraftedPath, outcome.info, outcome.code);
    } catch (const NamingReadError &error) {
        outcome.threw = true;
        outcome.thrownCode = error.code();
    }
    return outcome;
}

// Pairs each string field with its name for failure messages; the order follows name IDs 0 to 14,
// which the FifteenNames case relies on when it indexes this array by ID.
const std::pair<const char *, QByteArray tTTFList::*> kNameFields[] = {
    {"Copyright", &tTTFList::Copyright},
    {"Family", &tTTFList::Family},
    {"Subfamily", &tTTFList::Subfamily},
    {"UniqueID", &tTTFList::UniqueID},
    {"FullName", &tTTFList::FullName},
    {"VersionString", &tTTFList::VersionString},
    {"PostScriptName", &tTTFList::PostScriptName},
    {"Trademark", &tTTFList::Trademark},
    {"Manufacturer", &tTTFList::Manufacturer},
    {"Designer", &tTTFList::Designer},
    {"Description", &tTTFList::Description},
    {"VendorURL", &tTTFList::VendorURL},
    {"DesignerURL", &tTTFList::DesignerURL},
    {"LicenseDescription", &tTTFList::LicenseDescription},
    {"LicenseURL", &tTTFList::LicenseURL},
};

// Every field, so that a stray write fails a case as much as a missing one.
void expectSameRecord(const tTTFList &actual, const tTTFList &expected)
{
    // Each message carries the field's name, so a failure says which string differed.
    for (const auto &[name, field] : kNameFields)
        EXPECT_EQ(actual.*field, expected.*field) << name;
    EXPECT_EQ(actual.PlatformID, expected.PlatformID);
    EXPECT_EQ(actual.EncodingID, expected.EncodingID);
    EXPECT_EQ(actual.LanguageID, expected.LanguageID);
    EXPECT_EQ(actual.FilePath, expected.FilePath);
    EXPECT_EQ(actual.FileName, expected.FileName);
    EXPECT_EQ(actual.FileSize, expected.FileSize);
    EXPECT_EQ(actual.FileAttributes, expected.FileAttributes);
    EXPECT_EQ(actual.ReadStage, expected.ReadStage);
    EXPECT_EQ(actual.FullNameLength, expected.FullNameLength);
    EXPECT_EQ(actual.FamilyLength, expected.FamilyLength);
}

struct RecordCase {
    const char *name;
    std::vector<NameEntry> names;
    // What differs from a record with no names read from the same file.
    std::function<void(tTTFList &)> expect;
};
// Test names and failures name the case, not its bytes.
void PrintTo(const RecordCase &c, std::ostream *os)
{
    *os << c.name;
}

// Braced entries give platform, encoding, language, name ID and raw bytes in that order, as the
// cases below use them.
const RecordCase kRecordCases[] = {
    {"NoRecords", {}, [](tTTFList &) {}},
    {"MacintoshBeforeMicrosoft",
     {{1, 0, 0, 1, "Foo"}, msName(1, u"Bar")},
     [](tTTFList &r) {
         // The Macintosh Foo record is skipped and the later Bar one fills Family; a Family record
         // sets FamilyLength but not the platform, encoding or language IDs.
         r.Family = "Bar";
         r.FamilyLength = 3;
         r.ReadStage = 302;
     }},
    {"TwoFullNamesKeepFirstStringLastNumbers",
     {msName(4, u"First Name"), msName(4, u"Second", 0x0809)},
     [](tTTFList &r) {
         // Of two full names the string stays the first one read, while the IDs and
         // FullNameLength, 6 for Second, come from the last.
         r.FullName = "First Name";
         r.PlatformID = 3;
         r.EncodingID = 1;
         r.LanguageID = 0x0809;
         r.FullNameLength = 6;
         r.ReadStage = 302;
     }},
    {"FrenchCanadaAccepted",
     {msName(1, u"Canadien", 0x0C0C)},
     [](tTTFList &r) {
         // Language 0x0C0C is taken, unlike 0x040C and 0x0407 in the next case, which leave the
         // record untouched.
         r.Family = "Canadien";
         r.FamilyLength = 8;
         r.ReadStage = 301;
     }},
    {"FrenchFranceAndGermanRefused",
     {msName(1, u"Francais", 0x040C), msName(4, u"Deutsch", 0x0407)},
     [](tTTFList &) {}},
    {"SymbolEncodingAcceptedOthersRefused",
     {{0, 3, 0x0409, 1, utf16be(u"Unicode")},
      {3, 10, 0x0409, 1, utf16be(u"Full")},
      {3, 0, 0x0409, 1, utf16be(u"Symbol")}},
     [](tTTFList &r) {
         // Of the three Family records only platform 3 with encoding 0 is taken; platform 0 and
         // encoding 10 are refused.
         r.Family = "Symbol";
         r.FamilyLength = 6;
         r.ReadStage = 303;
     }},
    {"EmptyRecordDoesNotBlockLaterOne",
     {msName(2, u""), msName(2, u"Regular")},
     [](tTTFList &r) {
         // The empty Subfamily record does not end the search; Regular fills the field, and
         // Subfamily has no length field to set.
         r.Subfamily = "Regular";
         r.ReadStage = 302;
     }},
    {"LongStringReadAsFirst1020Bytes",
     {msName(4, std::u16string(1000, u'x')), msName(1, std::u16string(1000, u'y'))},
     [](tTTFList &r) {
         // Each 1,000 UTF-16 units are 2,000 bytes; only the first 1,020 are read, which keep 510
         // characters of each string.
         r.FullName = QByteArray(510, 'x');
         r.Family = QByteArray(510, 'y');
         r.PlatformID = 3;
         r.EncodingID = 1;
         r.LanguageID = 0x0409;
         r.FullNameLength = 510;
         r.FamilyLength = 510;
         r.ReadStage = 302;
     }},
    {"LatinKeepsLowByteHanKeepsBoth",
     {msName(1, u"Caf\u00E9"), msName(5, u"\u4E2D")},
     [](tTTFList &r) {
         // Café in UTF-16BE is 00 43 00 61 00 66 00 E9: each 00 high byte is dropped and the low
         // bytes give Caf\xE9. U+4E2D is 4E 2D, both printable, so VersionString (name ID 5) gets
         // N-.
         r.Family = "Caf\xE9";
         r.VersionString = "N-";
         r.FamilyLength = 4;
         r.ReadStage = 302;
     }},
    {"OddBytesKeptEvenOnlyWhenPrintable",
     {{3, 1, 0x0409, 0,
       std::string("\x01"
                   "A"
                   "\x7F"
                   "\x90"
                   "Z"
                   "\x00",
                   6)}},
     [](tTTFList &r) {
         r.Copyright = QByteArray("A\x90Z\0", 4);
         r.ReadStage = 301;
     }},
    {"FifteenNamesStoredHigherIdsNot",
     [] {
         // Name IDs 0 to 16, with the strings na, nb and so on up to nq.
         std::vector<NameEntry> names;
         for (char16_t id = 0; id <= 16; ++id)
             names.push_back(msName(id, std::u16string(u"n") + char16_t(u'a' + id)));
         return names;
     }(),
     [](tTTFList &r) {
         // Only IDs 0 to 14 land in fields, by their index in kNameFields; 15 and 16 leave no
         // trace. FullName is ne and Family nb, so both lengths are 2.
         for (int id = 0; id <= 14; ++id)
             r.*kNameFields[id].second = QByteArray("n") + char('a' + id);
         r.PlatformID = 3;
         r.EncodingID = 1;
         r.LanguageID = 0x0409;
         r.FullNameLength = 2;
         r.FamilyLength = 2;
         r.ReadStage = 317;
     }},
};

class NamingRecords : public testing::TestWithParam<RecordCase> {};

TEST_P(NamingRecords, FillsTheRecordFromAcceptedNames)
{
    const NamingFont font = buildNamingFont(GetParam().names);
    MemoryFile file(font.bytes);
    const ReadOutcome outcome = readFrom(file);
    ASSERT_FALSE(outcome.threw);
    EXPECT_EQ(outcome.code, 0);

    tTTFList expected;
    expected.FilePath = kCraftedPath;
    expected.FileName = QStringLiteral("Crafted.ttf");
    // FileSize is the crafted font's byte count, narrowed to 32 bits.
    expected.FileSize = static_cast<std::int32_t>(font.bytes.size());
    // 0100644 is the octal mode of a regular file with rw-r--r-- permissions.
    expected.FileAttributes = 0100644;
    // The stage NoRecords expects; cases that take names override it.
    expected.ReadStage = 3;
    GetParam().expect(expected);
    expectSameRecord(outcome.info, expected);
}

// Names each test after its case rather than its bytes.
INSTANTIATE_TEST_SUITE_P(NamingCases, NamingRecords, testing::ValuesIn(kRecordCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The walk ignores the table count and runs on past the directory, in few
// reads, but no further than 4,096 entries (64 KiB): a naming entry beyond
// that is not found.
TEST(NamingRecords, WalkGoesPastTheDirectoryUpToItsBound)
{
    // Index 4095 puts the planted entry at 12 + 16 × 4095 = 65,532, the last place inside the
    // bound; 4096 puts it at 65,548, the first place outside.
    for (const std::size_t index : {std::size_t(4095), std::size_t(4096)}) {
        SCOPED_TRACE(index);
        NamingFont font = buildNamingFont({msName(1, u"Far")});
        // Renaming the real entry hides it, so only the planted entry can lead to the naming
        // table.
        font.bytes.replace(font.nameEntry, 4, "nome");
        const std::size_t entry = 12 + 16 * index;
        // Zero padding after the planted entry keeps the file going past it, so a miss comes from
        // the bound rather than from the file's end.
        font.bytes.resize(entry + 16 + 1024, '\0');
        // The planted entry gets the name tag and, at +8, the real table's offset.
        font.bytes.replace(entry, 4, "name");
        putBigEndian32(font.bytes, entry + 8, static_cast<std::uint32_t>(font.table));
        MemoryFile file(font.bytes);
        const ReadOutcome outcome = readFrom(file);
        const bool found = index < 4096;
        EXPECT_EQ(outcome.code, found ? 0 : TVqTTFinfo::kReadPastEnd);
        EXPECT_EQ(outcome.info.Family, found ? QByteArray("Far") : QByteArray());
        EXPECT_EQ(outcome.info.ReadStage, found ? 301 : 2);
        // Fewer than 30 reads for up to 4,096 entries means the walk reads many entries per call.
        EXPECT_LT(file.readCount(), 30);
    }
}

// The base of every failure case: three accepted names, strings after the records.
NamingFont failureBase()
{
    // Family Kept, Subfamily Next and FullName Last, in that record order; the failure cases patch
    // these records by their 12-byte stride.
    return buildNamingFont({msName(1, u"Kept"), msName(2, u"Next"), msName(4, u"Last")});
}

// The factory gets its own copy of the base font, patches or cuts it, and may set the MemoryFile
// to fail reads or its size.
struct FailureCase {
    const char *name;
    std::function<std::unique_ptr<MemoryFile>(NamingFont)> file;
    std::int16_t code; // when nothing is thrown
    int thrownCode;    // 0: nothing thrown
    std::int32_t readStage;
    QByteArrayList kept; // Family, Subfamily, FullName after the failure
};
// Test names and failures name the case, not its bytes.
void PrintTo(const FailureCase &c, std::ostream *os)
{
    *os << c.name;
}

// Takes the bytes by value and keeps only the first size of them.
std::unique_ptr<MemoryFile> cutAt(std::string bytes, std::size_t size)
{
    bytes.resize(size);
    return std::make_unique<MemoryFile>(std::move(bytes));
}

// Record fields sit at platform +0, encoding +2, language +4, name ID +6, length +8 and string
// offset +10, 12 bytes a record; the naming header's count is at +2 and a directory entry's offset
// at +8.
const FailureCase kFailureCases[] = {
    {"TruncatedInOffsetTable", [](NamingFont f) { return cutAt(f.bytes, 8); }, 100, 0, 2, {}},
    {"TruncatedInDirectory", [](NamingFont f) { return cutAt(f.bytes, f.nameEntry + 10); }, 100, 0, 2, {}},
    {"TruncatedInNamingHeader", [](NamingFont f) { return cutAt(f.bytes, f.table + 4); }, 100, 0, 2, {}},
    {"TruncatedInRecord",
     [](NamingFont f) {
         putBigEndian16(f.bytes, f.records, 1); // the first record is a Macintosh one
         // The file ends inside the first record's name ID field.
         return cutAt(f.bytes, f.records + 12 + 6);
     },
     100,
     0,
     3,
     {}},
    {"RecordsRunPastEnd",
     [](NamingFont f) {
         // A count of 65,535 runs the records past the file's end; the three real names are still
         // kept and code 100 comes back without a throw.
         putBigEndian16(f.bytes, f.table + 2, 0xFFFF);
         return std::make_unique<MemoryFile>(f.bytes);
     },
     100,
     0,
     303,
     {"Kept", "Next", "Last"}},
    {"TruncatedInStringStorage", [](NamingFont f) { return cutAt(f.bytes, f.storage + 10); }, 0, 100, 302, {"Kept"}},
    {"StringOffsetPastEnd",
     [](NamingFont f) {
         // Moves the third record's string (records + 24) to 0xFFF0 in storage, beyond the file:
         // reading it throws, leaving Kept and Next.
         putBigEndian16(f.bytes, f.records + 24 + 10, 0xFFF0);
         return std::make_unique<MemoryFile>(f.bytes);
     },
     0,
     100,
     303,
     {"Kept", "Next"}},
    {"UnstoredNameIdOutsideStillFails",
     [](NamingFont f) {
         // The second record becomes name ID 16, which no field stores, yet its out-of-range
         // string still throws.
         putBigEndian16(f.bytes, f.records + 12 + 6, 16);
         putBigEndian16(f.bytes, f.records + 12 + 10, 0xFFF0);
         return std::make_unique<MemoryFile>(f.bytes);
     },
     0,
     100,
     302,
     {"Kept"}},
    {"RefusedRecordOutsideNeverRead",
     [](NamingFont f) {
         // Language 0x0407 makes the second record refused, so its out-of-range string is never
         // read and no error follows; Subfamily stays empty.
         putBigEndian16(f.bytes, f.records + 12 + 4, 0x0407);
         putBigEndian16(f.bytes, f.records + 12 + 10, 0xFFF0);
         return std::make_unique<MemoryFile>(f.bytes);
     },
     0,
     0,
     303,
     {"Kept", "", "Last"}},
    {"TableOffsetTopBitSet",
     [](NamingFont f) {
         // An offset with the top bit set throws EINVAL before any name is read.
         putBigEndian32(f.bytes, f.nameEntry + 8, 0x80000000u);
         return std::make_unique<MemoryFile>(f.bytes);
     },
     0,
     EINVAL,
     2,
     {}},
    {"TableOffsetPastEnd",
     [](NamingFont f) {
         // A large offset below the top bit only reads past the end: code 100, no throw.
         putBigEndian32(f.bytes, f.nameEntry + 8, 0x7FFFFFF0u);
         return std::make_unique<MemoryFile>(f.bytes);
     },
     100,
     0,
     2,
     {}},
    {"NameTagOffTheGrid",
     [](NamingFont f) {
         // The real entry loses its tag and the tag reappears 4 bytes later, off the 16-byte grid,
         // where the walk does not find it.
         f.bytes.replace(f.nameEntry, 4, "nome");
         f.bytes.replace(f.nameEntry + 4, 4, "name");
         return std::make_unique<MemoryFile>(f.bytes);
     },
     100,
     0,
     2,
     {}},
    {"ReadErrorInDirectory",
     [](NamingFont f) {
         auto file = std::make_unique<MemoryFile>(f.bytes);
         // Reads fail from the naming entry's checksum field onward, and EIO comes back as a code,
         // not a throw.
         file->failReadsFrom(static_cast<std::int64_t>(f.nameEntry + 4));
         return file;
     },
     EIO,
     0,
     2,
     {}},
    {"ReadErrorInRecord",
     [](NamingFont f) {
         putBigEndian16(f.bytes, f.records, 1);
         auto file = std::make_unique<MemoryFile>(f.bytes);
         // Reads fail from the Macintosh record's language field; EIO again comes back as a code.
         file->failReadsFrom(static_cast<std::int64_t>(f.records + 12 + 4));
         return file;
     },
     EIO,
     0,
     3,
     {}},
    {"ReadErrorInString",
     [](NamingFont f) {
         auto file = std::make_unique<MemoryFile>(f.bytes);
         // Reads fail nine bytes into the string storage; the case expects only Kept read before
         // EIO is thrown.
         file->failReadsFrom(static_cast<std::int64_t>(f.storage + 9));
         return file;
     },
     0,
     EIO,
     302,
     {"Kept"}},
    {"UnknownFileSize",
     [](NamingFont f) {
         auto file = std::make_unique<MemoryFile>(f.bytes);
         // A size that cannot be found throws EIO at stage 2, before any name is read.
         file->failSize();
         return file;
     },
     0,
     EIO,
     2,
     {}},
};

class NamingFailures : public testing::TestWithParam<FailureCase> {};

TEST_P(NamingFailures, ReportCodeOrRaiseAndKeepEarlierNames)
{
    // Either the thrown code or the returned code is checked, never both; the three names are
    // checked in either case.
    const FailureCase &c = GetParam();
    const std::unique_ptr<MemoryFile> file = c.file(failureBase());
    const ReadOutcome outcome = readFrom(*file);
    if (c.thrownCode != 0) {
        EXPECT_TRUE(outcome.threw);
        EXPECT_EQ(outcome.thrownCode, c.thrownCode);
    } else {
        EXPECT_FALSE(outcome.threw);
        EXPECT_EQ(outcome.code, c.code);
    }
    EXPECT_EQ(outcome.info.ReadStage, c.readStage);
    const QByteArray none;
    // QList::value gives the empty default for indexes past the list, so an empty kept list
    // expects all three names empty.
    EXPECT_EQ(outcome.info.Family, c.kept.value(0, none));
    EXPECT_EQ(outcome.info.Subfamily, c.kept.value(1, none));
    EXPECT_EQ(outcome.info.FullName, c.kept.value(2, none));
}

INSTANTIATE_TEST_SUITE_P(NamingCases, NamingFailures, testing::ValuesIn(kFailureCases),
                         [](const auto &info) { return std::string(info.param.name); });

// A file far bigger than a signed 32-bit position reaches, all zeros but for
// a few patches; nothing past that position may be asked for.
class HugeFile : public RandomAccessFile {
public:
    // Bytes to overlay on the zeros, keyed by file offset.
    std::map<std::int64_t, std::string> patches;
    // Highest offset any read started at, checked against the bound after the read.
    std::int64_t lastOffset = 0;

    // 3 << 30 is 3 GiB, beyond INT32_MAX; the test expects FileSize clamped to INT32_MAX.
    std::int64_t size() const override { return std::int64_t(3) << 30; }
    std::uint32_t attributes() const override { return 0100644; }
    int readAt(std::int64_t offset, void *buffer, std::size_t length, std::size_t &bytesRead) override
    {
        lastOffset = std::max(lastOffset, offset);
        auto *out = static_cast<char *>(buffer);
        // Zeros first, then each patch byte that falls inside [offset, offset + length) is copied
        // to its place; every read reports the full length.
        std::memset(out, 0, length);
        for (const auto &[at, bytes] : patches) {
            for (std::size_t i = 0; i < bytes.size(); ++i) {
                const std::int64_t position = at + std::int64_t(i);
                if (position >= offset && position < offset + std::int64_t(length))
                    out[position - offset] = bytes[i];
            }
        }
        bytesRead = length;
        return 0;
    }
};

// Writes each value as two bytes, high byte first, as the naming table stores them.
std::string bigEndian(std::initializer_list<std::uint16_t> values)
{
    std::string bytes;
    for (const std::uint16_t value : values) {
        bytes.push_back(static_cast<char>(value >> 8));
        bytes.push_back(static_cast<char>(value & 0xFF));
    }
    return bytes;
}

// One case on the 3 GiB file: where the naming table sits, its bytes, and the expected code,
// thrown code and stage.
struct SeekLimitCase {
    const char *name;
    std::uint32_t table; // 0: no naming table at all
    std::string naming;  // the naming table's bytes, at table
    std::int16_t code;
    int thrownCode;
    std::int32_t readStage;
};
// Test names and failures name the case, not its bytes.
void PrintTo(const SeekLimitCase &c, std::ostream *os)
{
    *os << c.name;
}

// RecordAboveTheLimit puts a header with format 0, count 3 and string offset 42 at 0x7FFFFFF0, so
// the second record starts at 0x7FFFFFF0 + 6 + 12 = 0x80000002. StringAboveTheLimit puts storage
// at 0x7FFFFF00 + 0x100 = 0x80000000, with one record: platform 3, encoding 1, 0x0409, name ID 1,
// length 4, offset 0.
const SeekLimitCase kSeekLimitCases[] = {
    {"WalkStopsAtItsBound", 0, {}, 100, 0, 2},
    // Header readable just below 2^31; the second record lies above it.
    {"RecordAboveTheLimit", 0x7FFFFFF0u, bigEndian({0, 3, 42}), 0, EINVAL, 3},
    // The string storage starts at 2^31.
    {"StringAboveTheLimit", 0x7FFFFF00u, bigEndian({0, 1, 0x100, 3, 1, 0x0409, 1, 4, 0}), 0, EINVAL, 301},
};

class NamingSeekLimits : public testing::TestWithParam<SeekLimitCase> {};

TEST_P(NamingSeekLimits, StopOrRaiseAtSigned32BitPositions)
{
    const SeekLimitCase &c = GetParam();
    HugeFile file;
    if (c.table != 0) {
        // A directory entry at offset 12, tagged name and zero elsewhere; its offset field at +8
        // is then set to the case's table.
        file.patches[12] = "name" + std::string(12, '\0');
        putBigEndian32(file.patches[12], 8, c.table);
        file.patches[c.table] = c.naming;
    }
    // Same as readFrom, but on the HugeFile rather than a MemoryFile.
    ReadOutcome outcome;
    try {
        TVqTTFinfo::readOpenedFile(file, kCraftedPath, outcome.info, outcome.code);
    } catch (const NamingReadError &error) {
        outcome.threw = true;
        outcome.thrownCode = error.code();
    }
    EXPECT_EQ(outcome.threw, c.thrownCode != 0);
    EXPECT_EQ(outcome.thrownCode, c.thrownCode);
    if (c.thrownCode == 0) {
        EXPECT_EQ(outcome.code, c.code);
    }
    EXPECT_EQ(outcome.info.ReadStage, c.readStage);
    // The 3 GiB size is clamped in the record.
    EXPECT_EQ(outcome.info.FileSize, std::numeric_limits<std::int32_t>::max());
    // Without a naming entry the walk ends at its bound, 12 + 4,096 entries.
    EXPECT_LE(file.lastOffset,
              c.table == 0 ? std::int64_t(12 + 4096 * 16) : std::int64_t(std::numeric_limits<std::int32_t>::max()));
}

INSTANTIATE_TEST_SUITE_P(NamingCases, NamingSeekLimits, testing::ValuesIn(kSeekLimitCases),
                         [](const auto &info) { return std::string(info.param.name); });

// Whole fonts from the fixture builder, whose directories the reader walks
// without trusting their table count, offsets or lengths.
struct FixtureCase {
    const char *name;
    QByteArray bytes;
    std::int16_t code;
    int thrownCode;
    QByteArray family;
};

// Every case starts from one valid font with family Alpha, damaged by a DirectoryFault or wrapped
// in a one-font collection.
std::vector<FixtureCase> fixtureCases()
{
    const QByteArray font = SfntBuilder().setFamily(QStringLiteral("Alpha")).build();
    return {
        {"MacintoshRecordsFirst", font, 0, 0, "Alpha"},
        {"HugeTableCount", withDirectoryFault(font, DirectoryFault::HugeTableCount), 0, 0, "Alpha"},
        {"LengthsPastEnd", withDirectoryFault(font, DirectoryFault::LengthsPastEnd), 0, 0, "Alpha"},
        {"OffsetsPastEnd", withDirectoryFault(font, DirectoryFault::OffsetsPastEnd), 100, 0, ""},
        {"OffsetsWithTopBit", withDirectoryFault(font, DirectoryFault::OverflowingRange), 0, EINVAL, ""},
        // A lone face's directory lies on the walk's grid; most collections' do not.
        {"CollectionOfOne", buildCollection({font}), 0, 0, "Alpha"},
    };
}

TEST(NamingFixtureFonts, WalkTheDirectoryWithoutTrustingIt)
{
    for (const FixtureCase &c : fixtureCases()) {
        SCOPED_TRACE(c.name);
        MemoryFile file(c.bytes.constData(), static_cast<std::size_t>(c.bytes.size()));
        const ReadOutcome outcome = readFrom(file);
        // A throw is expected exactly when the case names a thrown code, and the returned code is
        // checked only when nothing was thrown.
        EXPECT_EQ(outcome.threw, c.thrownCode != 0);
        EXPECT_EQ(outcome.thrownCode, c.thrownCode);
        if (c.thrownCode == 0) {
            EXPECT_EQ(outcome.code, c.code);
        }
        EXPECT_EQ(outcome.info.Family, c.family);
    }
}

// Counts the files the reader holds open, to see each one closed again.
class FileCountingPlatform : public LinuxPlatform {
public:
    // Files open now; back to 0 once every CountedFile is destroyed.
    int openFiles = 0;
    // Successful opens in total, never decremented.
    int opened = 0;

    std::unique_ptr<RandomAccessFile> openRegularFile(const QString &path, int &errorCode) override
    {
        // A failed open passes on the base's null and error code and counts nothing.
        auto file = LinuxPlatform::openRegularFile(path, errorCode);
        if (!file)
            return nullptr;
        ++opened;
        return std::make_unique<CountedFile>(std::move(file), openFiles);
    }

private:
    // Forwards every call to the wrapped file and tracks the platform's openFiles through its own
    // lifetime; it holds the counter by reference, so the platform must outlive it.
    class CountedFile : public RandomAccessFile {
    public:
        CountedFile(std::unique_ptr<RandomAccessFile> file, int &count) : m_file(std::move(file)), m_count(count)
        {
            ++m_count;
        }
        ~CountedFile() override { --m_count; }
        std::int64_t size() const override { return m_file->size(); }
        std::uint32_t attributes() const override { return m_file->attributes(); }
        int readAt(std::int64_t offset, void *buffer, std::size_t length, std::size_t &bytesRead) override
        {
            return m_file->readAt(offset, buffer, length, bytesRead);
        }

    private:
        std::unique_ptr<RandomAccessFile> m_file;
        int &m_count;
    };
};

// A failed open fails the test, but the path is still returned; the QFile closes when it leaves
// scope.
QString writeFile(const QString &folder, const QString &name, const std::string &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    return path;
}

// A code no real error takes, marking cases whose code varies by system.
constexpr std::int16_t kAnyError = std::numeric_limits<std::int16_t>::min();

struct FileCase {
    const char *name;
    QString fileName;
    std::function<void(const QString &path)> make;
    std::int16_t code; // kAnyError: whichever the system gives, but not 0
    std::int32_t readStage;
};
// Test names and failures name the case, not its bytes.
void PrintTo(const FileCase &c, std::ostream *os)
{
    *os << c.name;
}

// Missing, Fifo and Directory expect stage 1, where the record keeps its old Family; the text file
// opens, but the walk finds no naming entry in it.
const FileCase kFileCases[] = {
    {"Missing", QStringLiteral("gone.ttf"), [](const QString &) {}, ENOENT, 1},
    {"Fifo", QStringLiteral("pipe.ttf"),
     [](const QString &path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); }, kAnyError, 1},
    {"Directory", QStringLiteral("folder.ttf"), [](const QString &path) { ASSERT_TRUE(QDir().mkdir(path)); }, EISDIR,
     1},
    {"TextFile", QStringLiteral("notes.ttf"),
     [](const QString &path) {
         // No "name" at any 16-byte step from offset 12, though the word is in the text.
         writeFile(QFileInfo(path).path(), QFileInfo(path).fileName(),
                   "These are notes, not a font: a name, a game, a frame.\n");
     },
     100, 2},
};

class NamingFiles : public testing::TestWithParam<FileCase> {};

TEST_P(NamingFiles, GiveACodeRaiseNothingAndCloseTheFile)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("naming-files"));
    const QString path = folder + QLatin1Char('/') + GetParam().fileName;
    // make creates whatever lies at the path; Missing creates nothing.
    GetParam().make(path);
    FileCountingPlatform platform;
    TVqTTFinfo reader(platform);
    tTTFList info;
    info.Family = "Before";
    std::int16_t code = 0;
    // ReadFontInfo must report these through code without throwing.
    EXPECT_NO_THROW(reader.ReadFontInfo(path, &info, code));
    if (GetParam().code == kAnyError)
        EXPECT_GT(code, 0);
    else
        EXPECT_EQ(code, GetParam().code);
    EXPECT_EQ(info.ReadStage, GetParam().readStage);
    // A failed open leaves the record as it was; a read starts from a clean one.
    EXPECT_EQ(info.Family, GetParam().readStage == 1 ? QByteArray("Before") : QByteArray());
    // Whatever was opened has been closed again.
    EXPECT_EQ(platform.openFiles, 0);
}

INSTANTIATE_TEST_SUITE_P(NamingCases, NamingFiles, testing::ValuesIn(kFileCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST(NamingFiles, FileClosedAlsoWhenTheReaderRaises)
{
    NamingFont font = failureBase();
    // The same cut as TruncatedInStringStorage, which throws mid-string.
    font.bytes.resize(font.storage + 10);
    const QString path =
        writeFile(TestEnvironment::makeFolder(QStringLiteral("naming-raise")), QStringLiteral("Cut.ttf"), font.bytes);
    FileCountingPlatform platform;
    TVqTTFinfo reader(platform);
    tTTFList info;
    std::int16_t code = 0;
    // Exactly one file was opened, and it was closed although the exception left ReadFontInfo.
    EXPECT_THROW(reader.ReadFontInfo(path, &info, code), NamingReadError);
    EXPECT_EQ(platform.opened, 1);
    EXPECT_EQ(platform.openFiles, 0);
}

TEST(NamingFiles, NoRecordGivenLeavesMinusOne)
{
    LinuxPlatform platform;
    TVqTTFinfo reader(platform);
    std::int16_t code = 0;
    // A null record pointer gives code -1.
    reader.ReadFontInfo(debianFont(QStringLiteral("DejaVuSans.ttf")), nullptr, code);
    EXPECT_EQ(code, -1);
}

struct RealFontCase {
    const char *fileName;
    QByteArray family, subfamily, fullName;
};
// Test names and failures name the case, not its bytes.
void PrintTo(const RealFontCase &c, std::ostream *os)
{
    *os << c.fileName;
}

class NamingRealFonts : public testing::TestWithParam<RealFontCase> {};

TEST_P(NamingRealFonts, ReadsTheEnglishNames)
{
    const QString path = findDebianFont(QString::fromLatin1(GetParam().fileName));
    // A font that is not installed skips the case, naming the package that provides it.
    if (path.isEmpty())
        GTEST_SKIP() << GetParam().fileName << " is not installed (package "
                     << debianFontPackage(QString::fromLatin1(GetParam().fileName)).toStdString() << ")";
    LinuxPlatform platform;
    TVqTTFinfo reader(platform);
    tTTFList info;
    // Starts at -1, so a call that never sets the code fails the check.
    std::int16_t code = -1;
    reader.ReadFontInfo(path, &info, code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(info.Family, GetParam().family);
    EXPECT_EQ(info.Subfamily, GetParam().subfamily);
    EXPECT_EQ(info.FullName, GetParam().fullName);
    EXPECT_TRUE(info.VersionString.startsWith("Version ")) << info.VersionString.constData();
    EXPECT_FALSE(info.Copyright.isEmpty());
    EXPECT_EQ(info.FilePath, path);
    EXPECT_EQ(info.FileName, QString::fromLatin1(GetParam().fileName));
    EXPECT_EQ(info.FileSize, QFileInfo(path).size());
    EXPECT_EQ(info.PlatformID, 3);
    // Low byte 0x09 accepts English variants such as 0x0409 and 0x0809.
    EXPECT_EQ(info.LanguageID & 0xFF, 0x09);
    EXPECT_EQ(info.FullNameLength, info.FullName.size());
}

const RealFontCase kRealFonts[] = {
    {"DejaVuSans.ttf", "DejaVu Sans", "Book", "DejaVu Sans"},
    {"DejaVuSerif-BoldItalic.ttf", "DejaVu Serif", "Bold Italic", "DejaVu Serif Bold Italic"},
    {"DejaVuSansMono.ttf", "DejaVu Sans Mono", "Book", "DejaVu Sans Mono"},
    {"LiberationSans-Regular.ttf", "Liberation Sans", "Regular", "Liberation Sans"},
};

INSTANTIATE_TEST_SUITE_P(NamingDebian, NamingRealFonts, testing::ValuesIn(kRealFonts), [](const auto &info) {
    std::string name = info.param.fileName;
    // Test names allow only letters, digits and underscores, so DejaVuSerif-BoldItalic.ttf becomes
    // DejaVuSerifBoldItalicttf.
    std::erase_if(name, [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); });
    return name;
});

} // namespace
