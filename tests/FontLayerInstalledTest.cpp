// The installed-font listing of the font services: what fontconfig lists in
// the private test configuration, named the way loaded files are described.

#include "platform/linux/FontFileNames.h"
#include "platform/linux/InstalledFontIndex.h"
#include "platform/linux/LinuxFontServices.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// Walks the rows in order and compares only the last path component, so the first row with that
// file name wins and rows for equal names in different folders cannot be told apart. The returned
// pointer points into the caller's vector and is only good until that vector is rebuilt, for
// instance by a rescan. A null result means no row has the name.
const LinuxFontServices::InstalledFontFile *rowFor(const std::vector<LinuxFontServices::InstalledFontFile> &rows,
                                                   const QString &fileName)
{
    for (const auto &row : rows)
        if (QFileInfo(row.path).fileName() == fileName)
            return &row;
    return nullptr;
}

// A font placed in the private Fonts folder for one test, removed after it.
class InstalledFixture {
public:
    // The font is written at construction, so a rescan must follow before the listing can show it.
    // A failed write is only a non-fatal expectation: the fixture still exists and still removes
    // its path when destroyed.
    InstalledFixture(const QString &fileName, const QByteArray &bytes)
        : m_path(TestEnvironment::instance().fontsFolder + QLatin1Char('/') + fileName)
    {
        EXPECT_TRUE(writeFile(m_path, bytes));
    }
    // The file goes away when the fixture's scope ends, so a rescan made after that scope no
    // longer finds it.
    ~InstalledFixture() { QFile::remove(m_path); }
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

} // namespace

TEST(FontLayerInstalled, ListsTheInterfaceFontsOncePerFileInPathOrder)
{
    LinuxFontServices fonts(TestEnvironment::instance().fontsFolder);
    // A reference to the vector the services keep, not a copy; the identity check at the end of
    // the test depends on this.
    const auto &rows = fonts.installedFontFiles();
    const auto *dejaVu = rowFor(rows, QStringLiteral("DejaVuSans.ttf"));
    const auto *liberation = rowFor(rows, QStringLiteral("LiberationSerif-Regular.ttf"));
    ASSERT_TRUE(dejaVu);
    ASSERT_TRUE(liberation);
    EXPECT_EQ(dejaVu->fullNames, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(dejaVu->kindSuffix, QStringLiteral(" (TrueType)"));
    EXPECT_EQ(liberation->fullNames, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(dejaVu->path, TestEnvironment::instance().interfaceFonts + QStringLiteral("/DejaVuSans.ttf"));
    // Strict less-than between neighbours checks two things at once: the rows are sorted by the
    // bytes of their encoded paths rather than by any locale order, and no path appears twice.
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(QFile::encodeName(rows[i - 1].path), QFile::encodeName(rows[i].path));
    // Built once: the same rows come back without a rescan.
    EXPECT_EQ(&fonts.installedFontFiles(), &rows);
}

TEST(FontLayerInstalled, RescanPicksUpCopiedAndRemovedFilesWithTheirKinds)
{
    LinuxFontServices fonts(TestEnvironment::instance().fontsFolder);
    // The baseline is taken before any fixture exists, so the counts below are relative to
    // whatever the test environment already lists.
    const size_t before = fonts.installedFontFiles().size();
    {
        InstalledFixture plain(QStringLiteral("RescanPlain.ttf"),
                               SfntBuilder().setFamily(QStringLiteral("Rescan Plain")).build());
        InstalledFixture collection(
            QStringLiteral("RescanPair.ttc"),
            buildCollection(
                {SfntBuilder().setFamily(QStringLiteral("Rescan One")).build(),
                 SfntBuilder().setFamily(QStringLiteral("Rescan Two")).setSubfamily(QStringLiteral("Bold")).build()}));
        // Random bytes under a font extension: the file exists on disk but is expected to be left
        // out of the listing.
        InstalledFixture broken(QStringLiteral("RescanBroken.ttf"), randomBytes(2048, 3));
        const RemovedAtExit copied(TestEnvironment::instance().fontsFolder + QStringLiteral("/NimbusSans-Regular.otf"));
        // The copy is a CFF-outline OpenType font, the only file here whose row should carry the
        // OpenType suffix instead of the TrueType one.
        ASSERT_TRUE(QFile::copy(debianFont(QStringLiteral("NimbusSans-Regular.otf")), copied.path()));

        // Not seen until the rescan.
        EXPECT_EQ(fonts.installedFontFiles().size(), before);
        fonts.rescanInstalledFonts();
        const auto &rows = fonts.installedFontFiles();
        // Three new rows: the plain font, the collection as a single row, and the copied OpenType
        // font; the random file adds none. The collection holding two faces still counts once.
        EXPECT_EQ(rows.size(), before + 3);
        const auto *plainRow = rowFor(rows, QStringLiteral("RescanPlain.ttf"));
        const auto *pairRow = rowFor(rows, QStringLiteral("RescanPair.ttc"));
        const auto *cffRow = rowFor(rows, QStringLiteral("NimbusSans-Regular.otf"));
        ASSERT_TRUE(plainRow && pairRow && cffRow);
        EXPECT_EQ(plainRow->fullNames, QStringLiteral("Rescan Plain"));
        EXPECT_EQ(plainRow->path, plain.path());
        // A collection's row joins its faces' full names with " & "; the second face's full name
        // is its family followed by its subfamily.
        EXPECT_EQ(pairRow->fullNames, QStringLiteral("Rescan One & Rescan Two Bold"));
        EXPECT_EQ(pairRow->kindSuffix, QStringLiteral(" (TrueType)"));
        EXPECT_EQ(cffRow->fullNames, QStringLiteral("NimbusSans-Regular")); // its Windows English record
        EXPECT_EQ(cffRow->kindSuffix, QStringLiteral(" (OpenType)"));
        EXPECT_FALSE(rowFor(rows, QStringLiteral("RescanBroken.ttf")));
    }
    // The fixtures and the copy are gone once the block ends, and this rescan must bring the count
    // back to exactly the baseline.
    fonts.rescanInstalledFonts();
    EXPECT_EQ(fonts.installedFontFiles().size(), before);
    EXPECT_FALSE(rowFor(fonts.installedFontFiles(), QStringLiteral("RescanPlain.ttf")));
}

TEST(FontLayerInstalled, FileNamesAgreeWithTheListing)
{
    // The registry names installed files with the same function.
    const auto faces = readFontFileFacts(debianFont(QStringLiteral("DejaVuSans-Bold.ttf")));
    // A single-face file yields one facts entry whose full name, family, kind and bold flag all
    // come from the file itself.
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].fullName, QStringLiteral("DejaVu Sans Bold"));
    EXPECT_EQ(faces[0].family, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(faces[0].kind, FontKind::TrueType);
    EXPECT_TRUE(faces[0].bold);
    // Suffixes of the two kinds that the listing above never produces, checked directly.
    EXPECT_EQ(fontKindSuffix(FontKind::Type1), QStringLiteral(" (Type 1)"));
    EXPECT_EQ(fontKindSuffix(FontKind::Bitmap), QStringLiteral(" (Bitmap)"));
}

namespace {

// Collects every regular file below /usr/share/fonts, of any extension and at any depth, and sorts
// the paths so that link numbering and iteration are the same from one run to the next. The result
// depends on the fonts installed on the machine; a missing folder gives an empty list.
QStringList debianFontFiles()
{
    QStringList files;
    QDirIterator it(QStringLiteral("/usr/share/fonts"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    files.sort();
    return files;
}

// QFileDevice::setFileTime works only on an open file, hence the read-write open. The ASSERTs
// return from this helper only, so a failure here is reported but the calling test goes on.
void setModified(const QString &path, const QDateTime &when)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    ASSERT_TRUE(file.setFileTime(when, QFileDevice::FileModificationTime));
}

} // namespace

TEST(FontLayerInstalled, NamesKeptBetweenRunsEqualTheDescriptionOfEveryFont)
{
    // Every font of the test environment and, through links in the Fonts
    // folder, every Debian font: named by an index that read its facts from
    // the disk, compared with the description of the loaded file.
    const TestEnvironment &env = TestEnvironment::instance();
    QStringList links;
    int n = 0;
    for (const QString &target : debianFontFiles()) {
        // The running number keeps link names distinct when two Debian fonts in different folders
        // share a file name. It grows even when linking fails, so the numbers can have gaps.
        const QString link = env.fontsFolder + QStringLiteral("/debian-%1-").arg(n++) + QFileInfo(target).fileName();
        // Only links that were actually created are recorded; both the count checks and the
        // cleanup at the end use this list.
        if (QFile::link(target, link))
            links.append(link);
    }
    // Without a cache on disk, the first index has to read every file itself and then keep its
    // results anew.
    QFile::remove(InstalledFontIndex::diskCachePath());
    {
        InstalledFontIndex first;
        first.rescan();
        // More than half the links must be listed, leaving room for files below the fonts tree
        // that are not fonts; with 400 links, for example, at least 201 rows are needed.
        EXPECT_GT(first.files().size(), links.size() / 2);
    }
    ASSERT_TRUE(QFile::exists(InstalledFontIndex::diskCachePath()));
    // This index is never rescanned. The names it lists are the ones it has at construction, which
    // the test expects to come from the cache written by the first index.
    InstalledFontIndex kept;
    LinuxFontServices fonts(env.fontsFolder);
    int compared = 0;
    for (const InstalledFontIndex::File &file : kept.files()) {
        // Each file is loaded so that the font services can describe it, and is removed again
        // right after, so that loads do not pile up over hundreds of files.
        ASSERT_GT(fonts.addFontResource(file.path), 0) << file.path.toStdString();
        EXPECT_EQ(file.fullNames, fonts.fontResourceDescription(file.path)) << file.path.toStdString();
        // A third source, the facts read straight from the file and joined, must give the same
        // string as the kept names and the description.
        EXPECT_EQ(file.fullNames, joinedFullNames(readFontFileFacts(file.path))) << file.path.toStdString();
        fonts.removeFontResource(file.path);
        ++compared;
    }
    EXPECT_GT(compared, links.size() / 2);
    for (const QString &link : links)
        QFile::remove(link);
    // With the links removed, a fresh rescan updates the cache on disk, so later tests do not see
    // entries for files that no longer exist.
    InstalledFontIndex().rescan();
}

TEST(FontLayerInstalled, KeptFactsAreTrustedOnlyForTheSameSizeAndTime)
{
    InstalledFixture font(QStringLiteral("kept.ttf"), SfntBuilder().setFamily(QStringLiteral("Kept Alpha")).build());
    // The time is pinned to a known value so it can be restored exactly after the file is
    // rewritten below, and later moved to a different one.
    const QDateTime time = QFileInfo(font.path()).lastModified().addSecs(-100);
    setModified(font.path(), time);
    // Returns the full names of the row whose path matches exactly, or an empty string, which
    // never equals any of the names expected below.
    auto namesOf = [](InstalledFontIndex &index, const QString &path) {
        for (const auto &file : index.files())
            if (file.path == path)
                return file.fullNames;
        return QString();
    };
    {
        InstalledFontIndex first;
        first.rescan();
        EXPECT_EQ(namesOf(first, font.path()), QStringLiteral("Kept Alpha"));
    }
    // Other bytes of the same size under the same time: the kept facts are used,
    // so the file was not opened.
    const QByteArray other = SfntBuilder().setFamily(QStringLiteral("Kept Omega")).build();
    // "Kept Alpha" and "Kept Omega" both have 10 characters, so the two built files have the same
    // size. Same size and same time are what the kept facts are checked against.
    ASSERT_EQ(other.size(), QFileInfo(font.path()).size());
    ASSERT_TRUE(writeFile(font.path(), other));
    // Writing the new bytes changed the modification time; setting it back makes size and time
    // exactly what the cache recorded.
    setModified(font.path(), time);
    {
        InstalledFontIndex second;
        // Seeing the old name proves the kept facts were used and the new bytes were never read.
        EXPECT_EQ(namesOf(second, font.path()), QStringLiteral("Kept Alpha"));
    }
    // A new time (a new install) reads the file again.
    setModified(font.path(), time.addSecs(50));
    {
        InstalledFontIndex third;
        EXPECT_EQ(namesOf(third, font.path()), QStringLiteral("Kept Omega"));
    }
    // A damaged cache is set aside: everything is read afresh and kept anew.
    const QByteArray behindHeader = damagedBehindItsHeader(InstalledFontIndex::diskCachePath());
    ASSERT_GT(behindHeader.size(), 5000);
    // For each damaged content (short text, empty, 5000 bytes of 0xff, broken after the header) a
    // new index must still list the true name and write a fresh cache of more than 100 bytes.
    for (const QByteArray &damage : {QByteArray("garbage"), QByteArray(), QByteArray(5000, '\xff'), behindHeader}) {
        ASSERT_TRUE(writeFile(InstalledFontIndex::diskCachePath(), damage));
        InstalledFontIndex fresh;
        EXPECT_EQ(namesOf(fresh, font.path()), QStringLiteral("Kept Omega"));
        EXPECT_GT(QFileInfo(InstalledFontIndex::diskCachePath()).size(), 100);
    }
}

// Encodes each UTF-16 code unit high byte first, with no byte-order mark and no terminator; "A"
// (0x0041), for example, becomes the bytes 0x00 0x41. Characters outside the basic plane pass
// through as their two surrogate units, because QString already stores UTF-16.
QByteArray utf16(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text)
        bytes.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    return bytes;
}

TEST(FontLayerInstalled, FactsReadFromTheTablesEqualFreeTypesForEveryFile)
{
    // Every machine font, and built files that probe the edges: odd styles,
    // Macintosh-only and odd-encoding names, collections, damaged files.
    QStringList files = debianFontFiles();
    // A per-test folder for the built files, kept apart from the Fonts folder the index scans.
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("quick-facts"));
    const QByteArray plain = SfntBuilder().setFamily(QStringLiteral("Quick")).build();
    // A plain font, variants with weight, italic, signature, typographic family, Macintosh-only
    // names and odd name records, a two-face collection, and damaged copies of the plain font:
    // truncated to 200 bytes, three directory faults and a scrambled one.
    const QList<QByteArray> built = {
        plain,
        SfntBuilder().setFamily(QStringLiteral("Quick")).setWeight(700).setItalic(true).setDsig(true).build(),
        SfntBuilder().setFamily(QStringLiteral("Quick")).setTypographicFamily(QStringLiteral("Quick Group")).build(),
        SfntBuilder().setFamily(QStringLiteral("Mac Only")).setMacNames(true).build(),
        SfntBuilder()
            .setFamily(QStringLiteral("Odd"))
            .addNameRecord(3, 1, 0x0407, 1, utf16(QStringLiteral("Deutsch")))
            .addNameRecord(3, 10, 0x0409, 4, utf16(QStringLiteral("Wide Full")))
            .addNameRecord(1, 0, 0, 4, QByteArray("Mac \xA5 Full"))
            .addNameRecord(3, 1, 0x0409, 16, QByteArray())
            .build(),
        buildCollection({plain, SfntBuilder().setFamily(QStringLiteral("Second")).setWeight(700).build()}),
        truncated(plain, 200),
        withDirectoryFault(plain, DirectoryFault::LengthsPastEnd),
        withDirectoryFault(plain, DirectoryFault::HugeTableCount),
        withDirectoryFault(plain, DirectoryFault::OverflowingRange),
        scrambled(plain, 40, 7),
    };
    for (int i = 0; i < built.size(); ++i) {
        // Every built file gets a .ttf name, but none lives under /usr/, so the table reader may
        // decline any of them without failing the check below.
        files.append(folder + QStringLiteral("/built-%1.ttf").arg(i));
        ASSERT_TRUE(writeFile(files.back(), built[i]));
    }
    int quick = 0;
    for (const QString &path : files) {
        // An empty optional means the table reader declined the file; a filled one holds one facts
        // entry per face.
        const auto fromTables = readSfntFacts(path);
        // Damaged files are left to FreeType; every machine font is read quickly.
        const bool machineSfnt =
            path.startsWith(QStringLiteral("/usr/")) &&
            QStringList{QStringLiteral("ttf"), QStringLiteral("otf"), QStringLiteral("ttc")}.contains(
                QFileInfo(path).suffix().toLower());
        // The table reader must accept fonts under /usr/ with a ttf, otf or ttc extension. Any
        // other file may be declined, but whatever it accepts must match FreeType face by face.
        EXPECT_TRUE(fromTables || !machineSfnt) << path.toStdString();
        if (!fromTables)
            continue;
        ++quick;
        const std::vector<FontFaceFacts> fromFreeType = readFontFileFactsByFreeType(path);
        // Same number of faces, then the same facts in the same order; for a collection, face f of
        // one reader is compared with face f of the other.
        ASSERT_EQ(fromTables->size(), fromFreeType.size()) << path.toStdString();
        for (std::size_t f = 0; f < fromFreeType.size(); ++f) {
            const FontFaceFacts &a = (*fromTables)[f], &b = fromFreeType[f];
            EXPECT_EQ(a.faceIndex, b.faceIndex) << path.toStdString();
            EXPECT_EQ(a.fullName, b.fullName) << path.toStdString();
            EXPECT_EQ(a.family, b.family) << path.toStdString();
            EXPECT_EQ(a.typographicFamily, b.typographicFamily) << path.toStdString();
            EXPECT_EQ(a.kind, b.kind) << path.toStdString();
            EXPECT_EQ(a.hasDsig, b.hasDsig) << path.toStdString();
            EXPECT_EQ(a.bold, b.bold) << path.toStdString();
            EXPECT_EQ(a.italic, b.italic) << path.toStdString();
        }
    }
    // At least 51 files have to be read by the table reader, mostly the machine's own fonts, so a
    // run with almost no fonts installed does not pass on nothing.
    EXPECT_GT(quick, 50);
}
