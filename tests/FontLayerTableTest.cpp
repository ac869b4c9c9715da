// The process's font table: loading font files of every kind by load name,
// their descriptions and enumeration, the scalable font resource file, and
// what broken, hostile and odd files get.

#include "platform/linux/LinuxFontServices.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// Converts to std::string so gtest can compare against string literals and print readable values
// on failure.
std::string s(const QString &text)
{
    return text.toStdString();
}

// Counts the entries Linux lists under /proc/self/fd, which are this process's open descriptors.
// Tests only compare counts taken before and after an action, never absolute values.
int openDescriptors()
{
    return static_cast<int>(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

// Uses EXPECT rather than ASSERT because gtest's ASSERT cannot be used in a function that returns
// a value. A failed write still returns the path, so the later load fails on its own.
QString writeFixture(const QString &folder, const QString &name, const QByteArray &bytes)
{
    const QString path = folder + QLatin1Char('/') + name;
    EXPECT_TRUE(writeFile(path, bytes));
    return path;
}

// A plain copy of one enumerated face with defaulted equality, so whole result vectors can be
// checked with a single EXPECT_EQ.
struct Enumerated {
    std::string face;
    int type;
    std::uint32_t flags;
    bool operator==(const Enumerated &) const = default;
};

// Keeps the name, type and flags of every face the service returns for the name, in the order
// returned, because several tests check that order.
std::vector<Enumerated> enumerate(FontServices &fonts, const QString &name)
{
    std::vector<Enumerated> out;
    for (const EnumeratedFace &face : fonts.enumFontFamilies(name))
        out.push_back({s(face.faceName), face.fontType, face.flags});
    return out;
}

// gtest finds this through argument lookup in this namespace and uses it to print an Enumerated
// when a comparison fails, with flags in hex as the tests write them.
void PrintTo(const Enumerated &e, std::ostream *os)
{
    *os << "{" << e.face << ", " << e.type << ", 0x" << std::hex << e.flags << std::dec << "}";
}

// Each test gets a fresh service over the environment's fonts folder and its own fixture folder.
// Tests remove what they load, and several check that the loaded count falls back to zero.
class FontLayerTable : public ::testing::Test {
protected:
    LinuxFontServices fonts{TestEnvironment::instance().fontsFolder};
    QString folder = TestEnvironment::makeFolder(QStringLiteral("table"));
};

} // namespace

TEST_F(FontLayerTable, DescribesEveryKindByFullNames)
{
    const QString regular = writeFixture(folder, QStringLiteral("Regular.ttf"),
                                         SfntBuilder().setFamily(QStringLiteral("Table Sans")).build());
    const QString bold = writeFixture(folder, QStringLiteral("Bold.ttf"),
                                      SfntBuilder()
                                          .setFamily(QStringLiteral("Table Sans"))
                                          .setSubfamily(QStringLiteral("Bold"))
                                          .setWeight(700)
                                          .build());
    const QString collection =
        writeFixture(folder, QStringLiteral("Pair.ttc"),
                     buildCollection({SfntBuilder().setFamily(QStringLiteral("Pair One")).build(),
                                      SfntBuilder().setFamily(QStringLiteral("Pair Two")).build()}));
    const QString pfm = writeFixture(folder, QStringLiteral("NimbusSans-Regular.pfm"), buildPfm({}));
    // A Type 1 load name is the metrics path, then a "|", then the outline path.
    const QString type1 = pfm + QLatin1Char('|') + debianFont(QStringLiteral("NimbusSans-Regular.pfb"));
    // Each case pairs a load name with the face count its load returns and the description
    // expected for it.
    const struct {
        QString loadName;
        int faces;
        const char *description;
    } cases[] = {
        {regular, 1, "Table Sans"},
        {bold, 1, "Table Sans Bold"},
        {debianFont(QStringLiteral("NimbusSans-Bold.otf")), 1, "NimbusSans-Bold"},
        {collection, 2, "Pair One & Pair Two"},
        {type1, 1, "Nimbus Sans"}, // the outline's own FullName
        {debianFont(QStringLiteral("DejaVuSerif-Italic.ttf")), 1, "DejaVu Serif Italic"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(s(c.loadName));
        // addFontResource returns the number of faces it loaded, so the collection gives 2 and
        // every other case gives 1.
        EXPECT_EQ(fonts.addFontResource(c.loadName), c.faces);
        EXPECT_EQ(s(fonts.fontResourceDescription(c.loadName)), c.description);
    }
    // Six load names give six resources even though seven faces are loaded, because the count is
    // per load name, not per face.
    EXPECT_EQ(fonts.loadedResourceCount(), 6);
    for (const auto &c : cases)
        EXPECT_TRUE(fonts.removeFontResource(c.loadName));
    EXPECT_EQ(fonts.loadedResourceCount(), 0);
    // Once the last reference is gone, the description is an empty string.
    EXPECT_EQ(s(fonts.fontResourceDescription(regular)), "");
}

TEST_F(FontLayerTable, CountsReferencesAndLeavesNothingBehind)
{
    const QString path =
        writeFixture(folder, QStringLiteral("Counted.ttf"), SfntBuilder().setFamily(QStringLiteral("Counted")).build());
    // A second file shows that removing one load name leaves the other in place.
    const QString ttc = debianFont(QStringLiteral("DejaVuSans.ttf")); // any second file
    // Taken before any load, so the last check can prove every descriptor the loads opened was
    // closed again.
    const int descriptors = openDescriptors();
    EXPECT_EQ(fonts.addFontResource(path), 1);
    // Adding the same path again reports its one face but adds a reference rather than a second
    // resource, hence the count of 2 below.
    EXPECT_EQ(fonts.addFontResource(path), 1);
    EXPECT_EQ(fonts.addFontResource(ttc), 1);
    EXPECT_EQ(fonts.loadedResourceCount(), 2);
    // A loaded resource keeps at least one file open while it stays in the table.
    EXPECT_GT(openDescriptors(), descriptors);

    EXPECT_TRUE(fonts.removeFontResource(path));
    // Two adds need two removes, so after the first remove the face is still described.
    EXPECT_EQ(s(fonts.fontResourceDescription(path)), "Counted"); // one reference left
    EXPECT_TRUE(fonts.removeFontResource(path));
    // With no reference left, a further remove reports false.
    EXPECT_FALSE(fonts.removeFontResource(path));
    EXPECT_TRUE(fonts.removeFontResource(ttc));
    EXPECT_EQ(fonts.loadedResourceCount(), 0);
    // Enumeration shows no trace of the removed face.
    EXPECT_TRUE(enumerate(fonts, QStringLiteral("Counted")).empty());
    EXPECT_EQ(openDescriptors(), descriptors);
}

TEST_F(FontLayerTable, LoadsAFileDeletedAfterItsLoadUntilItIsRemoved)
{
    const QString path = writeFixture(folder, QStringLiteral("Vanishing.ttf"),
                                      SfntBuilder().setFamily(QStringLiteral("Vanishing")).build());
    ASSERT_EQ(fonts.addFontResource(path), 1);
    // The file is deleted while the resource is loaded. The description and enumeration below
    // still work because the table keeps what it loaded.
    QFile::remove(path);
    EXPECT_EQ(s(fonts.fontResourceDescription(path)), "Vanishing");
    EXPECT_EQ(enumerate(fonts, QStringLiteral("Vanishing")).size(), 1u);
    EXPECT_TRUE(fonts.removeFontResource(path));
    // Loading the same name again fails, since the file is gone and nothing of the old load
    // remains.
    EXPECT_EQ(fonts.addFontResource(path), 0);
}

TEST_F(FontLayerTable, RefusesBrokenHostileAndOddFilesWithoutHanging)
{
    const QByteArray good = SfntBuilder().setFamily(QStringLiteral("Hostile Base")).build();
    const QString fifo = folder + QStringLiteral("/Pipe.ttf");
    // A named pipe with a font extension: opening it for reading with no writer blocks, so a
    // loader that opens it plainly would hang here.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString pfmAlone = writeFixture(folder, QStringLiteral("Alone.pfm"), buildPfm({}));
    // Stays empty if the copy fails, which turns the pairs below into load names with no outline;
    // either way they must load nothing.
    const QString pfbBeside =
        QFile::copy(debianFont(QStringLiteral("NimbusSans-Bold.pfb")), folder + QStringLiteral("/Garbage.pfb"))
            ? folder + QStringLiteral("/Garbage.pfb")
            : QString();
    const QString garbagePfm = writeFixture(folder, QStringLiteral("Garbage.pfm"), randomBytes(300, 5));
    // Every entry must give 0 faces: empty, random, truncated and directory-damaged sfnt data, a
    // collection of bad faces, a pipe, a folder, an endless device, a missing file, broken Type 1
    // pairs, an sfnt under a metrics name, and the empty name.
    const QString loadNames[] = {
        writeFixture(folder, QStringLiteral("Empty.ttf"), QByteArray()),
        writeFixture(folder, QStringLiteral("Random.ttf"), randomBytes(5000, 11)),
        writeFixture(folder, QStringLiteral("Truncated.ttf"), truncated(good, good.size() / 3)),
        writeFixture(folder, QStringLiteral("Offsets.ttf"), withDirectoryFault(good, DirectoryFault::OffsetsPastEnd)),
        writeFixture(folder, QStringLiteral("Lengths.ttf"), withDirectoryFault(good, DirectoryFault::LengthsPastEnd)),
        writeFixture(folder, QStringLiteral("Wrapping.ttf"),
                     withDirectoryFault(good, DirectoryFault::OverflowingRange)),
        writeFixture(folder, QStringLiteral("BadFaces.ttc"),
                     buildCollection({randomBytes(400, 2), truncated(good, 100)})),
        fifo,
        folder,                      // a folder
        QStringLiteral("/dev/zero"), // a device
        folder + QStringLiteral("/Missing.ttf"),
        pfmAlone, // metrics without outline
        pfmAlone + QLatin1Char('|') + folder + QStringLiteral("/Alone.pfb"),
        garbagePfm + QLatin1Char('|') + pfbBeside,  // an outline with nonsense metrics
        fifo + QStringLiteral(".pfm|") + pfbBeside, // metrics that are no regular file
        writeFixture(folder, QStringLiteral("Fake.pfm"), good) + QLatin1Char('|') + pfbBeside,
        QString(),
    };
    for (const QString &loadName : loadNames) {
        SCOPED_TRACE(s(loadName));
        EXPECT_EQ(fonts.addFontResource(loadName), 0);
    }
    // None of the refused loads may leave a resource behind.
    EXPECT_EQ(fonts.loadedResourceCount(), 0);

    // Scrambled tables still load or fail, but never crash; names may be anything.
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        // Seeds 1 to 40 give repeatable damaged copies of the good file. Only a load that succeeds
        // is described, enumerated and removed, and the values returned are not checked.
        const QString path =
            writeFixture(folder, QStringLiteral("Scrambled%1.ttf").arg(seed), scrambled(good, 60, seed));
        if (fonts.addFontResource(path) > 0) {
            fonts.fontResourceDescription(path);
            fonts.enumFontFamilies(QStringLiteral("Hostile Base"));
            fonts.removeFontResource(path);
        }
    }
    // Every scrambled load that succeeded was removed again, so the table ends empty.
    EXPECT_EQ(fonts.loadedResourceCount(), 0);
}

TEST_F(FontLayerTable, KeepsTheGoodFacesOfACollectionWithBrokenOnes)
{
    const QByteArray good = SfntBuilder().setFamily(QStringLiteral("Survivor")).build();
    // Two copies of the same good face, so both would load before the damage.
    const QByteArray collection = buildCollection({good, good});
    // Damage the second face's directory: its offset lies in the header.
    QByteArray damaged = collection;
    // The four 4-byte header fields before it fill bytes 0 to 15, so byte 16 is the most
    // significant byte of the second face's big-endian offset. Writing 0x7F there makes that
    // offset at least 0x7F000000, about 2.1 billion, far past the end of this small file.
    const int second = 16; // ttcf, version, count, offset 0, offset 1
    damaged[second] = char(0x7F);
    const QString path = writeFixture(folder, QStringLiteral("HalfBroken.ttc"), damaged);
    // The broken face is dropped and the good one kept, giving one face and a description naming
    // only it.
    EXPECT_EQ(fonts.addFontResource(path), 1);
    EXPECT_EQ(s(fonts.fontResourceDescription(path)), "Survivor");
    fonts.removeFontResource(path);
}

TEST_F(FontLayerTable, SplitsTheType1LoadNameAfterTheMetricsFile)
{
    // Both paths hold a "|", and the metrics extension is in capitals.
    const QString odd = folder + QStringLiteral("/a|b.pfm|c");
    // The folder "a|b.pfm|c" holds both a "|" and ".pfm|". Splitting at the first "|" gives
    // ".../a", and splitting at the first ".pfm|" gives the folder ".../a|b.pfm"; neither is a
    // metrics file. Only the split after "ODD.PFM", matched regardless of case, yields a real
    // pair.
    QDir().mkpath(odd);
    const QString pfm = writeFixture(odd, QStringLiteral("ODD.PFM"), buildPfm({}));
    const QString pfb = odd + QStringLiteral("/x|y.pfb");
    ASSERT_TRUE(QFile::copy(debianFont(QStringLiteral("NimbusRoman-Regular.pfb")), pfb));
    const QString loadName = pfm + QLatin1Char('|') + pfb;
    EXPECT_EQ(fonts.addFontResource(loadName), 1);
    EXPECT_EQ(s(fonts.fontResourceDescription(loadName)), "Nimbus Roman Regular");
    EXPECT_TRUE(fonts.removeFontResource(loadName));

    // A metrics name holding ".pfm|" beside a real "a.pfm": the first ".pfm|"
    // ends a file too, but only the split after the whole name gives a pair.
    writeFixture(folder, QStringLiteral("a.pfm"), buildPfm({}));
    // The load name is ".../a.pfm|b.pfm|.../a.pfm|b.pfb". Splitting after the first ".pfm|" gives
    // the real file ".../a.pfm" but an outline "b.pfm|.../a.pfm|b.pfb" that names no file, so the
    // loader must go on to the later split.
    const QString tricky = writeFixture(folder, QStringLiteral("a.pfm|b.pfm"), buildPfm({}));
    const QString trickyOutline = folder + QStringLiteral("/a.pfm|b.pfb");
    ASSERT_TRUE(QFile::copy(debianFont(QStringLiteral("NimbusRoman-Regular.pfb")), trickyOutline));
    const QString trickyName = tricky + QLatin1Char('|') + trickyOutline;
    EXPECT_EQ(fonts.addFontResource(trickyName), 1);
    EXPECT_EQ(s(fonts.fontResourceDescription(trickyName)), "Nimbus Roman Regular");
    EXPECT_TRUE(fonts.removeFontResource(trickyName));
}

TEST_F(FontLayerTable, EnumeratesLoadedFacesFirstByFamilyOrFullNameOnTheFirst31Characters)
{
    // 32 characters, one more than the 31 on which names are compared and reported.
    const QString longFamily = QStringLiteral("Thirty Two Characters Long Name!"); // 32
    ASSERT_EQ(longFamily.size(), 32);
    const QString plain = writeFixture(folder, QStringLiteral("Plain.ttf"),
                                       SfntBuilder().setFamily(QStringLiteral("DejaVu Sans")).build());
    const QString signedBold = writeFixture(folder, QStringLiteral("Signed.ttf"),
                                            SfntBuilder()
                                                .setFamily(QStringLiteral("Enum Sans"))
                                                .setSubfamily(QStringLiteral("Bold Condensed"))
                                                .setDsig(true)
                                                .build());
    const QString longName =
        writeFixture(folder, QStringLiteral("Long.ttf"), SfntBuilder().setFamily(longFamily).build());
    const QString cff = debianFont(QStringLiteral("NimbusSans-Italic.otf"));
    const QString pfm = writeFixture(folder, QStringLiteral("Type.pfm"), buildPfm({}));
    const QString type1 = pfm + QLatin1Char('|') + debianFont(QStringLiteral("NimbusSans-Regular.pfb"));
    // Five load names: a fixture sharing an installed family, a signed bold condensed face, a long
    // family, an installed CFF file and a Type 1 pair.
    for (const QString &name : {plain, signedBold, longName, cff, type1})
        ASSERT_GT(fonts.addFontResource(name), 0) << s(name);

    // A loaded face sharing its family with an installed font comes first.
    const auto dejaVu = enumerate(fonts, QStringLiteral("dejavu sans"));
    // Only the first two entries are checked: the loaded fixture and the installed face, both type
    // 4 with no flags.
    ASSERT_GE(dejaVu.size(), 2u);
    EXPECT_EQ(dejaVu[0], (Enumerated{"DejaVu Sans", 4, 0}));
    EXPECT_EQ(dejaVu[1], (Enumerated{"DejaVu Sans", 4, 0}));
    // Full name and family both find the bold condensed face; its DSIG marks it.
    EXPECT_EQ(enumerate(fonts, QStringLiteral("Enum Sans Bold Condensed")),
              (std::vector<Enumerated>{{"Enum Sans", 4, 0x40000}}));
    // The family alone, in capitals, finds the same single face as the full name.
    EXPECT_EQ(enumerate(fonts, QStringLiteral("ENUM SANS")), (std::vector<Enumerated>{{"Enum Sans", 4, 0x40000}}));
    // Names are compared and reported on 31 characters.
    const std::vector<Enumerated> longFace{{s(longFamily.left(31)), 4, 0}};
    EXPECT_EQ(enumerate(fonts, longFamily.left(31)), longFace);
    // Characters past the 31st are ignored, so "?" as the 32nd still matches.
    EXPECT_EQ(enumerate(fonts, longFamily.left(31) + QStringLiteral("?")), longFace);
    // Thirty characters are too few, because the names then differ in the 31st.
    EXPECT_TRUE(enumerate(fonts, longFamily.left(30)).empty());
    // CFF outlines; Type 1 reports the device type; both families answer.
    const auto nimbus = enumerate(fonts, QStringLiteral("Nimbus Sans"));
    // The CFF face comes first with flags 0x20000, then the Type 1 face with type 2 and no flags.
    EXPECT_EQ(nimbus, (std::vector<Enumerated>{{"Nimbus Sans", 4, 0x20000}, {"Nimbus Sans", 2, 0}}));
    // An empty name matches no face.
    EXPECT_TRUE(enumerate(fonts, QString()).empty());
    for (const QString &name : {plain, signedBold, longName, cff, type1})
        fonts.removeFontResource(name);
}

TEST_F(FontLayerTable, WritesTheScalableFontResourceExclusively)
{
    // A folder of its own, so the "~TEMP.FOT" name and the links below touch nothing else.
    const QString temporary = TestEnvironment::makeFolder(QStringLiteral("fot"));
    const QString resource = temporary + QStringLiteral("/~TEMP.FOT");
    const QString font = writeFixture(
        folder, QStringLiteral("Fot.ttf"),
        SfntBuilder().setFamily(QStringLiteral("Fot Family")).setSubfamily(QStringLiteral("Bold")).build());
    ASSERT_TRUE(fonts.createScalableFontResource(resource, font));
    QFile written(resource);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The 8 bytes of "FONTRES:", the 10-byte family "Fot Family" and a closing NUL make 19. The
    // subfamily "Bold" is not written.
    EXPECT_EQ(written.readAll(), QByteArray("FONTRES:Fot Family\0", 19));
    // Neither group nor others may read the file.
    EXPECT_EQ(written.permissions() & (QFile::ReadOther | QFile::ReadGroup), QFile::Permissions());
    written.close();

    // Never over an existing file, never through a planted link.
    EXPECT_FALSE(fonts.createScalableFontResource(resource, font));
    QFile::remove(resource);
    const QString target = temporary + QStringLiteral("/victim");
    ASSERT_TRUE(writeFile(target, "keep"));
    // A symlink at the resource path points to an existing file. Creation must fail and leave
    // "keep" in the target.
    ASSERT_TRUE(QFile::link(target, resource));
    EXPECT_FALSE(fonts.createScalableFontResource(resource, font));
    QFile victim(target);
    ASSERT_TRUE(victim.open(QIODevice::ReadOnly));
    EXPECT_EQ(victim.readAll(), QByteArray("keep"));
    QFile::remove(resource);
    const QString dangling = temporary + QStringLiteral("/nowhere");
    // A link to a path that doesn't exist. Creation must fail without creating that path.
    ASSERT_TRUE(QFile::link(dangling, resource));
    EXPECT_FALSE(fonts.createScalableFontResource(resource, font));
    EXPECT_FALSE(QFile::exists(dangling));
    QFile::remove(resource);

    // Only TrueType and OpenType files make one.
    const QString fifo = folder + QStringLiteral("/FotPipe.ttf");
    // A pipe again, which would block a plain open for reading.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Each of these must fail and leave no resource file behind: a Type 1 outline, a pipe, random
    // bytes and a missing file.
    const QString notScalable[] = {
        debianFont(QStringLiteral("NimbusSans-Regular.pfb")),
        fifo,
        writeFixture(folder, QStringLiteral("FotRandom.ttf"), randomBytes(1000, 4)),
        folder + QStringLiteral("/FotMissing.ttf"),
    };
    for (const QString &path : notScalable) {
        EXPECT_FALSE(fonts.createScalableFontResource(resource, path)) << s(path);
        EXPECT_FALSE(QFile::exists(resource));
    }
    // An OpenType file with CFF outlines is accepted too.
    EXPECT_TRUE(fonts.createScalableFontResource(resource, debianFont(QStringLiteral("NimbusMonoPS-Bold.otf"))));
    QFile cff(resource);
    ASSERT_TRUE(cff.open(QIODevice::ReadOnly));
    // "FONTRES:" is 8 bytes, "Nimbus Mono PS" is 14, and a NUL makes 23.
    EXPECT_EQ(cff.readAll(), QByteArray("FONTRES:Nimbus Mono PS\0", 23));
}
