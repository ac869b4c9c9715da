// A folder of a few hundred broken fonts, made here from the Debian fonts and
// the fixture builder (bit flips, truncations, damaged directories, huge
// counts and offsets, empty files, broken Type 1 pairs), painted top to
// bottom and clicked through in the real window. Nothing may crash, every
// entry keeps to the bounds the font layer and the naming reader state, and
// nothing stays loaded.
#include "fontinfo/SelectionInfo.h"
#include "fontinfo/VqTTFinfo.h"
#include "platform/linux/FontFileNames.h"
#include "samples/FontEntryModel.h"
#include "samples/SamplesList.h"
#include "support/MainFormHarness.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <map>
#include <random>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// The real font services, recording what each load and draw asked for.
class RecordingFonts : public FontServices {
public:
    // Every call is forwarded to the real services held by reference, so the wrapped object must
    // outlive this one; in BoundedPlatform it is the platform's own LinuxPlatform::fonts().
    explicit RecordingFonts(FontServices &real) : m_real(real) {}
    int addFontResource(const QString &loadName) override
    {
        // Only the largest face count any load returned is kept, so a failed load returning 0
        // never lowers it; the test compares it with kMaxFacesPerFontFile.
        const int faces = m_real.addFontResource(loadName);
        maxFaces = std::max(maxFaces, faces);
        return faces;
    }
    bool removeFontResource(const QString &loadName) override { return m_real.removeFontResource(loadName); }
    int loadedResourceCount() const override { return m_real.loadedResourceCount(); }
    QString fontResourceDescription(const QString &loadName) override
    {
        // maxDescription measures the whole description, while the split on " & " makes maxName
        // the longest single face name within it.
        const QString description = m_real.fontResourceDescription(loadName);
        maxDescription = std::max(maxDescription, description.size());
        for (const QString &name : description.split(QStringLiteral(" & ")))
            maxName = std::max(maxName, name.size());
        return description;
    }
    std::vector<EnumeratedFace> enumFontFamilies(const QString &name) override { return m_real.enumFontFamilies(name); }
    bool createScalableFontResource(const QString &resourceFile, const QString &fontFile) override
    {
        return m_real.createScalableFontResource(resourceFile, fontFile);
    }
    int drawText(QPainter &painter, const QRect &rect, const TextFont &font, const QString &text, QRect *inked) override
    {
        // The longest string either drawing call was asked for, checked at the end against the
        // bound on a sample line.
        maxText = std::max(maxText, text.size());
        ++draws;
        return m_real.drawText(painter, rect, font, text, inked);
    }
    void textOut(QPainter &painter, const QPoint &topLeft, const TextFont &font, const QString &text,
                 QRect *inked) override
    {
        maxText = std::max(maxText, text.size());
        ++draws;
        m_real.textOut(painter, topLeft, font, text, inked);
    }

    // Running maxima and a draw count kept since construction and never reset, so they cover the
    // whole test.
    int maxFaces = 0;
    qsizetype maxDescription = 0;
    qsizetype maxName = 0;
    qsizetype maxText = 0;
    int draws = 0;

private:
    FontServices &m_real;
};

// Counts the bytes every opened file hands out, by path.
class CountingFile : public RandomAccessFile {
public:
    // The counter is a reference into BoundedPlatform::bytesRead; std::map keeps references to its
    // values valid while other paths are inserted.
    CountingFile(std::unique_ptr<RandomAccessFile> file, std::int64_t &bytes) : m_file(std::move(file)), m_bytes(bytes)
    {}
    std::int64_t size() const override { return m_file->size(); }
    std::uint32_t attributes() const override { return m_file->attributes(); }
    int readAt(std::int64_t offset, void *buffer, std::size_t length, std::size_t &bytesRead) override
    {
        const int error = m_file->readAt(offset, buffer, length, bytesRead);
        // Bytes are counted even when readAt reports an error, and capped at the requested length
        // so a reported count larger than the buffer adds no more than was asked for.
        m_bytes += static_cast<std::int64_t>(std::min(bytesRead, length));
        return error;
    }

private:
    std::unique_ptr<RandomAccessFile> m_file;
    std::int64_t &m_bytes;
};

// The real Linux platform, but with its font services replaced by the recorder and each opened
// regular file wrapped so its reads are summed per path.
class BoundedPlatform : public LinuxPlatform {
public:
    FontServices &fonts() override { return recording; }
    std::unique_ptr<RandomAccessFile> openRegularFile(const QString &path, int &errorCode) override
    {
        auto file = LinuxPlatform::openRegularFile(path, errorCode);
        // A failed open passes through unwrapped, with errorCode as the base class set it.
        if (!file)
            return file;
        // bytesRead[path] creates a zero entry on first open, and repeated opens of the same path
        // add to one total.
        return std::make_unique<CountingFile>(std::move(file), bytesRead[path]);
    }

    // The base class is constructed before this member, so LinuxPlatform::fonts() is called on a
    // finished base object.
    RecordingFonts recording{LinuxPlatform::fonts()};
    std::map<QString, std::int64_t> bytesRead;
};

// Flips count random bits among the first within bytes, or the whole array if it is shorter; a bit
// picked twice flips back. An empty array returns at once, as the distribution would otherwise run
// from 0 to -1.
void flipBits(QByteArray &bytes, int count, std::mt19937 &random, qsizetype within)
{
    if (bytes.isEmpty())
        return;
    // With within 512 and a 300-byte font, positions run from 0 to 299.
    std::uniform_int_distribution<qsizetype> at(0, std::min(within, bytes.size()) - 1);
    std::uniform_int_distribution<int> bit(0, 7);
    for (int i = 0; i < count; ++i)
        bytes[at(random)] ^= char(1 << bit(random));
}

// Writes value most significant byte first and does nothing if the four bytes do not fit, so short
// or empty variants stay as they were; 0x00010002 at 4 gives 00 01 00 02.
void putBigEndian32(QByteArray &bytes, qsizetype at, std::uint32_t value)
{
    if (at + 4 > bytes.size())
        return;
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = char(value >> (24 - 8 * i));
}

// Broken copies of one sfnt font or collection: written as <stem>-<n><ext>.
int writeSfntMutations(const QString &folder, const QString &stem, const QString &ext, const QByteArray &font,
                       std::uint32_t seed)
{
    // The order of pushes decides each variant's number in its file name.
    std::vector<QByteArray> variants;
    // Fixed cuts and fractions of the size; a 1000-byte font also gets 250, 500 and 999 bytes.
    for (const qsizetype cut : {qsizetype(1), qsizetype(4), qsizetype(12), qsizetype(20), qsizetype(60), qsizetype(200),
                                font.size() / 4, font.size() / 2, font.size() - 1})
        variants.push_back(truncated(font, int(cut)));
    for (const DirectoryFault fault : {DirectoryFault::OffsetsPastEnd, DirectoryFault::LengthsPastEnd,
                                       DirectoryFault::HugeTableCount, DirectoryFault::OverflowingRange})
        variants.push_back(withDirectoryFault(font, fault));
    std::mt19937 random(seed);
    // Sixteen copies with 1 to 8 flipped bits, each count twice; even i keeps the flips in the
    // first 512 bytes.
    for (int i = 0; i < 16; ++i) {
        QByteArray bytes = font;
        // Half in the header and directory, where a flip changes the most.
        flipBits(bytes, 1 + i % 8, random, i % 2 == 0 ? 512 : bytes.size());
        variants.push_back(bytes);
    }
    // Blocks of 16, 32, 64 and 128 in turn, each with its own seed from seed to seed + 9.
    for (int i = 0; i < 10; ++i)
        variants.push_back(scrambled(font, 16 << (i % 4), seed + std::uint32_t(i)));
    // Huge counts and offsets, field by field: the table count (or a
    // collection's face count), then each of the first entries' offset and
    // length at the top of the signed and unsigned ranges.
    const bool collection = font.startsWith("ttcf");
    for (const std::uint32_t count : {0u, 0xFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
        QByteArray bytes = font;
        if (collection)
            putBigEndian32(bytes, 8, count);
        else
            putBigEndian32(bytes, 4, (count & 0xFFFF) << 16 | (bytes[6] & 0xFF) << 8 | (bytes[7] & 0xFF));
        variants.push_back(bytes);
    }
    // In a plain font the 12-byte offset table comes first, and each 16-byte table record has its
    // offset at +8 and its length at +12.
    const qsizetype directory = collection ? 12 + 12 : 12; // the first face's entries
    // Four entries, two values and two copies each give 16 variants; in a collection the offset
    // writes land at 12, 16, 20 and 24.
    for (int entry = 0; entry < 4; ++entry) {
        for (const std::uint32_t value : {0x7FFFFFFFu, 0xFFFFFFF0u}) {
            QByteArray offset = font, length = font;
            if (collection)
                putBigEndian32(offset, 12 + 4 * entry, value); // the faces' offsets
            else
                putBigEndian32(offset, directory + 16 * entry + 8, value);
            putBigEndian32(length, directory + 16 * entry + 12, value);
            variants.push_back(offset);
            variants.push_back(length);
        }
    }
    variants.push_back(QByteArray());
    // Numbers are padded to three digits, as in fixture-007.ttf, so files sort in the order
    // written. Each call writes 9 + 4 + 16 + 10 + 4 + 16 + 1 = 60 files.
    for (std::size_t i = 0; i < variants.size(); ++i)
        writeFile(folder + QStringLiteral("/%1-%2%3").arg(stem).arg(i, 3, 10, QLatin1Char('0')).arg(ext), variants[i]);
    return int(variants.size());
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, so its mutations are all made from empty
    // input.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Broken Type 1 pairs: metrics and outlines damaged one at a time.
int writeType1Mutations(const QString &folder)
{
    PfmMetrics metrics;
    metrics.faceName = QStringLiteral("Nimbus Sans");
    metrics.postScriptName = QStringLiteral("NimbusSans-Regular");
    metrics.kerning = {{65, 86, -80}, {86, 65, -80}};
    const QByteArray pfm = buildPfm(metrics);
    const QByteArray pfb = readAll(debianFont(QStringLiteral("NimbusSans-Regular.pfb")));
    std::vector<std::pair<QByteArray, QByteArray>> pairs;
    // A fixed seed makes std::mt19937 give the same damaged files on every run.
    std::mt19937 random(1616);
    // First each damaged metrics file with the intact outlines, then the intact metrics with each
    // damaged outline file: 6 + 12 + 5 + 12 = 35 pairs.
    for (const qsizetype cut :
         {qsizetype(0), qsizetype(2), qsizetype(6), pfm.size() / 3, pfm.size() / 2, pfm.size() - 1})
        pairs.push_back({truncated(pfm, int(cut)), pfb});
    for (int i = 0; i < 12; ++i) {
        QByteArray bytes = pfm;
        flipBits(bytes, 1 + i % 4, random, bytes.size());
        pairs.push_back({bytes, pfb});
    }
    for (const qsizetype cut : {qsizetype(0), qsizetype(6), qsizetype(100), pfb.size() / 4, pfb.size() - 1})
        pairs.push_back({pfm, truncated(pfb, int(cut))});
    for (int i = 0; i < 12; ++i) {
        QByteArray bytes = pfb;
        // Even i keeps the flips in the first 64 bytes of the outline file.
        flipBits(bytes, 1 + i % 8, random, i % 2 == 0 ? 64 : bytes.size());
        pairs.push_back({pfm, bytes});
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        // Both halves share a stem, so each pair is listed as one entry and counted once.
        const QString stem = folder + QStringLiteral("/type1-%1").arg(i, 3, 10, QLatin1Char('0'));
        writeFile(stem + QStringLiteral(".pfm"), pairs[i].first);
        writeFile(stem + QStringLiteral(".pfb"), pairs[i].second);
    }
    return int(pairs.size());
}

// Sets entries to the number of list rows the folder should give: 4 × 60 sfnt variants, 35 Type 1
// pairs and 2 bound files, 277 in all.
QString hostileFolder(int &entries)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("hostile"));
    const QByteArray alpha = SfntBuilder().setFamily(QStringLiteral("Hostile Alpha")).build();
    const QByteArray beta = SfntBuilder().setFamily(QStringLiteral("Hostile Beta")).setStyle(GlyphStyle::Bar).build();
    entries = 0;
    entries += writeSfntMutations(folder, QStringLiteral("fixture"), QStringLiteral(".ttf"), alpha, 1);
    entries += writeSfntMutations(folder, QStringLiteral("collection"), QStringLiteral(".ttc"),
                                  buildCollection({alpha, beta, alpha}), 2);
    entries += writeSfntMutations(folder, QStringLiteral("dejavu"), QStringLiteral(".ttf"),
                                  readAll(debianFont(QStringLiteral("DejaVuSans.ttf"))), 3);
    entries += writeSfntMutations(folder, QStringLiteral("c059"), QStringLiteral(".otf"),
                                  readAll(debianFont(QStringLiteral("C059-Roman.otf"))), 4);
    entries += writeType1Mutations(folder);
    // More faces than a collection may load, and a name longer than one is kept.
    QList<QByteArray> many;
    // Twenty faces past the per-file bound, so a load must stop at the bound.
    for (int i = 0; i < kMaxFacesPerFontFile + 20; ++i)
        many.append(SfntBuilder().setFamily(QStringLiteral("Face %1").arg(i)).setPrintableAscii(false).build());
    writeFile(folder + QStringLiteral("/many-faces.ttc"), buildCollection(many));
    writeFile(folder + QStringLiteral("/long-name.ttf"), SfntBuilder()
                                                             .setMacNames(false)
                                                             .setFamily(QString(3000, QLatin1Char('L')))
                                                             .setFullName(QString(20000, u'F'))
                                                             .setUniqueId(QStringLiteral("u"))
                                                             .build());
    // The many-faces and long-name files add one entry each.
    entries += 2;
    return folder;
}

} // namespace

TEST(SamplesHostileFonts, PaintedAndClickedThroughWithinTheirBounds)
{
    int written = 0;
    const QString folder = hostileFolder(written);
    // A check that the folder was actually filled before anything is measured.
    ASSERT_GT(written, 250);
    // A reference is kept before ownership moves into the harness, which holds the platform for
    // the rest of the test.
    auto owned = std::make_unique<BoundedPlatform>();
    BoundedPlatform &platform = *owned;
    MainFormHarness harness(std::move(owned));
    harness.openFolder(folder);
    SamplesList *list = harness.form->fontbox;
    ASSERT_EQ(list->count(), written);

    // Top to bottom, a page at a time.
    QScrollBar *bar = list->verticalScrollBar();
    // The step is at least 1, so a page step of 0 still advances; values past the end are clamped,
    // so the last page is painted before the loop breaks.
    for (int value = 0;; value += std::max(1, bar->pageStep())) {
        bar->setValue(std::min(value, bar->maximum()));
        harness.paintList();
        if (value >= bar->maximum())
            break;
    }
    harness.saveShot(harness.paintList(), QStringLiteral("hostile-fonts-end"));
    EXPECT_GT(platform.recording.draws, written);

    for (int row = 0; row < list->count(); ++row) {
        const QString path = list->entries().entry(row);
        SCOPED_TRACE(path.toStdString());
        list->scrollTo(list->model()->index(row, 0));
        // Reset so the bound below covers only what this click read.
        platform.bytesRead[path] = 0;
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, harness.rowRect(row).center());
        EXPECT_EQ(harness.form->statusPanelText(0), entryPositionText(path, row, written));
        const QString info = harness.form->lbinfo->toPlainText();
        EXPECT_TRUE(info == installHintText() || info.startsWith(QStringLiteral("Copyright: "))) << info.toStdString();
        EXPECT_LE(platform.bytesRead[path], TVqTTFinfo::kMaxBytesRead);
        // ASSERT stops at the first row that leaves a resource loaded, rather than piling up
        // failures on every later row.
        ASSERT_EQ(platform.fonts().loadedResourceCount(), 0);
    }

    EXPECT_LE(platform.recording.maxFaces, kMaxFacesPerFontFile);
    // The many-faces collection loads exactly up to the bound.
    EXPECT_EQ(platform.recording.maxFaces, kMaxFacesPerFontFile);
    // Each face name is at most kMaxFaceNameUnits long, plus three for the " & " joining it to the
    // next.
    EXPECT_LE(platform.recording.maxDescription, kMaxFacesPerFontFile * (kMaxFaceNameUnits + 3));
    // The 20,000-character full name is kept to the bound.
    EXPECT_EQ(platform.recording.maxName, kMaxFaceNameUnits);
    // A line is the sample text or, with names shown, the description and the face.
    EXPECT_LE(platform.recording.maxText, kMaxFacesPerFontFile * (kMaxFaceNameUnits + 3) + kMaxFaceNameUnits + 64);
    EXPECT_EQ(platform.fonts().loadedResourceCount(), 0);
}
