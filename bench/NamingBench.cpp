// The naming reader over every font under /usr/share/fonts and the fixture
// fonts, against a minimal positioned reader of the same records (open, find
// the naming table in the directory, read the header, the records and each
// accepted string with pread), and against FreeType opening the same files
// and walking their name records. The reader runs on every click.
#include "fontinfo/VqTTFinfo.h"
#include "platform/linux/LinuxPlatform.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QDirIterator>
#include <QFile>
#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SFNT_NAMES_H

#include <array>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

using namespace typoscope;

namespace {

QStringList fixtureFonts()
{
    const QString folder = test::TestEnvironment::makeFolder(QStringLiteral("naming-bench"));
    const QByteArray plain = test::SfntBuilder().setCopyright(QStringLiteral("(c) Fixture")).build();
    const QByteArray bold =
        test::SfntBuilder().setFamily(QStringLiteral("Bench Serif")).setWeight(700).setDsig(true).build();
    const QByteArray windowsOnly =
        test::SfntBuilder().setFamily(QStringLiteral("Windows Only")).setMacNames(false).build();
    const QList<std::pair<QString, QByteArray>> files = {
        {QStringLiteral("Plain.ttf"), plain},
        {QStringLiteral("Bold.ttf"), bold},
        {QStringLiteral("WindowsOnly.ttf"), windowsOnly},
        {QStringLiteral("Three.ttc"), test::buildCollection({plain, bold, windowsOnly})},
    };
    QStringList paths;
    for (const auto &[name, bytes] : files) {
        paths << folder + QLatin1Char('/') + name;
        test::writeFile(paths.last(), bytes);
    }
    return paths;
}

const QStringList &benchFiles()
{
    // Built once, on the first call. Every benchmark repetition then reads the same list, which is
    // sorted so the order stays the same from run to run.
    static const QStringList files = [] {
        QStringList paths = fixtureFonts();
        QDirIterator it(QStringLiteral("/usr/share/fonts"),
                        {QStringLiteral("*.ttf"), QStringLiteral("*.otf"), QStringLiteral("*.ttc")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        paths.sort();
        return paths;
    }();
    return files;
}

std::size_t readWithReader(TVqTTFinfo &reader, const QString &path)
{
    tTTFList info;
    std::int16_t code = 0;
    try {
        reader.ReadFontInfo(path, &info, code);
    } catch (const NamingReadError &) {
        return 0;
    }
    return code == 0 ? std::size_t(info.Family.size() + info.Copyright.size()) : 0;
}

// Big-endian 16-bit field, as sfnt tables store it. For example, bytes 0x01 0x02 give 258.
std::uint16_t be16(const unsigned char *p)
{
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// The least a program must do to read the records the naming reader reads.
std::size_t readMinimal(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    std::size_t total = 0;
    std::array<unsigned char, 4096> block;
    std::uint32_t table = 0;
    bool found = false;
    // The table directory starts at byte 12, just past the sfnt header. It holds 16-byte records:
    // tag, checksum, offset and length. The scan reads 4096 bytes at a time and stops once a read
    // returns fewer than 16 bytes.
    for (off_t position = 12; !found;) {
        const ssize_t got = ::pread(fd, block.data(), block.size(), position);
        if (got < 16)
            break;
        for (ssize_t at = 0; at + 16 <= got; at += 16) {
            if (std::memcmp(block.data() + at, "name", 4) == 0) {
                // The table offset is the third 4-byte field of the record, bytes 8 to 11.
                table = static_cast<std::uint32_t>(block[at + 8] << 24 | block[at + 9] << 16 | block[at + 10] << 8 |
                                                   block[at + 11]);
                found = true;
                break;
            }
        }
        // Advances by whole records only. A read of 4096 bytes moves on 4096, and a read of 100
        // bytes moves on 96, so the next block starts on a record boundary.
        position += got - got % 16;
    }
    unsigned char header[6];
    // The naming header has three 16-bit fields: format, record count and string storage offset.
    // Storage is counted from the table's start.
    if (found && ::pread(fd, header, 6, table) == 6) {
        const std::uint16_t count = be16(header + 2);
        const off_t storage = off_t(table) + be16(header + 4);
        // Each name record is 12 bytes: platform, encoding, language, name id, length and offset.
        std::vector<unsigned char> records(std::size_t(count) * 12);
        const ssize_t got = ::pread(fd, records.data(), records.size(), off_t(table) + 6);
        std::array<unsigned char, 1024> text;
        for (ssize_t at = 0; at + 12 <= got; at += 12) {
            const unsigned char *record = records.data() + at;
            const std::uint16_t language = be16(record + 4);
            // Keeps platform 3 with encoding 0 or 1, and a language whose low byte is 0x09 or
            // which is exactly 0x0C0C. For example, 0x0409 and 0x0809 pass, while 0x040C is
            // skipped.
            if (be16(record) != 3 || be16(record + 2) > 1 || ((language & 0xFF) != 0x09 && language != 0x0C0C))
                continue;
            // At most 1024 bytes are read per string, so a 3000-byte string reads 1024.
            const std::size_t length = std::min<std::size_t>(be16(record + 8), text.size());
            const ssize_t read = ::pread(fd, text.data(), length, storage + be16(record + 10));
            // A failed or empty read adds nothing to the total.
            total += read > 0 ? static_cast<std::size_t>(read) : 0;
        }
    }
    ::close(fd);
    return total;
}

// Opens only face 0 and sums the length of every name record with no filter. It therefore reads
// more records than readMinimal does.
std::size_t readWithFreeType(FT_Library library, const QByteArray &path)
{
    FT_Face face = nullptr;
    if (FT_New_Face(library, path.constData(), 0, &face) != 0)
        return 0;
    std::size_t total = 0;
    const FT_UInt count = FT_Get_Sfnt_Name_Count(face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (FT_Get_Sfnt_Name(face, i, &name) == 0)
            total += name.string_len;
    }
    FT_Done_Face(face);
    return total;
}

void BM_NamingReaderVsFreeType(benchmark::State &state)
{
    const QStringList &files = benchFiles();
    // Paths are encoded once, outside the timing, for the two readers that take byte paths.
    QList<QByteArray> encoded;
    for (const QString &path : files)
        encoded << QFile::encodeName(path);
    LinuxPlatform platform;
    TVqTTFinfo reader(platform);
    FT_Library library = nullptr;
    if (FT_Init_FreeType(&library) != 0) {
        state.SkipWithError("FreeType did not start");
        return;
    }
    using Clock = std::chrono::steady_clock;
    Clock::duration baseline{}, minimal{}, ours{};
    // The three readers run in a fixed order over the same files in every iteration. Each pass
    // adds to its own total.
    for (auto _ : state) {
        auto start = Clock::now();
        for (const QByteArray &path : encoded)
            benchmark::DoNotOptimize(readWithFreeType(library, path));
        baseline += Clock::now() - start;
        start = Clock::now();
        for (const QByteArray &path : encoded)
            benchmark::DoNotOptimize(readMinimal(path));
        minimal += Clock::now() - start;
        start = Clock::now();
        for (const QString &path : files)
            benchmark::DoNotOptimize(readWithReader(reader, path));
        ours += Clock::now() - start;
    }
    FT_Done_FreeType(library);
    const double iterations = static_cast<double>(state.iterations());
    state.counters["files"] = static_cast<double>(files.size());
    // Each counter is the milliseconds one pass over all the files takes, averaged over the
    // iterations.
    state.counters["freetype_ms"] = std::chrono::duration<double, std::milli>(baseline).count() / iterations;
    state.counters["minimal_ms"] = std::chrono::duration<double, std::milli>(minimal).count() / iterations;
    state.counters["reader_ms"] = std::chrono::duration<double, std::milli>(ours).count() / iterations;
    // Above 1 means the naming reader is slower than the minimal positioned reader.
    state.counters["ratio"] = std::chrono::duration<double>(ours) / std::chrono::duration<double>(minimal);
    state.counters["ratio_to_freetype"] = std::chrono::duration<double>(ours) / std::chrono::duration<double>(baseline);
}
// Real time is used because most of the cost is file I/O, which CPU time would not count.
BENCHMARK(BM_NamingReaderVsFreeType)->Unit(benchmark::kMillisecond)->MinTime(2.0)->UseRealTime();

} // namespace
