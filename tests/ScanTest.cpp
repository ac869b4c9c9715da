/*
 * Tests the folder scan's file-name filter, its path and caption texts, and ScanFontFolder against
 * real folders built on disk for each test. The name cases expect .ttf, .otf, .ttc and .pfm to
 * pass in any letter case, and expect the same answer whether the name arrives as raw bytes or as
 * a decoded QString. The folder tests compare what ScanFontFolder lists with LinuxPlatform's own
 * enumeration run through the same filter, so the expected order comes from the file system rather
 * than from sorting.
 */
#include "platform/linux/LinuxPlatform.h"
#include "sources/FolderScan.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace typoscope;

namespace {

// Creates an empty file at path. A failing ASSERT_TRUE here only returns from touch, so the
// calling test goes on and fails later on its own checks.
void touch(const QString &path)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
}

} // namespace

TEST(ScanNames, AcceptsTheFourKindsInAnyCaseAndNothingElse)
{
    // ".ttf" counts as accepted, so a name made only of the extension still passes. The UTF-8 é in
    // the last case must not be taken as part of "ttf". Its literal is split so that the hex
    // escape \xA9 does not swallow the following 'f', which is itself a hex digit.
    const struct {
        const char *name;
        bool accepted;
    } cases[] = {
        {"a.TTF", true},
        {"b.ttf", true},
        {"A.Ttf", true},
        {"c.otf", true},
        {"d.TTC", true},
        {"e.pfm", true},
        {"f.pfb", false},
        {"g.fon", false},
        {"h.ttf.bak", false},
        {"a.ttf_", false},
        {"TTF", false},
        {".ttf", true},
        {"x.tt", false},
        {"x.ttff", false},
        {"x.", false},
        {"noext", false},
        {"é.ttf", true},
        {"x.t\xC3\xA9"
         "f",
         false},
    };
    // Each name goes through both overloads, so the byte view and the decoded string must agree on
    // every case.
    for (const auto &c : cases) {
        EXPECT_EQ(isAcceptedFontFileName(QByteArrayView(c.name)), c.accepted) << c.name;
        EXPECT_EQ(isAcceptedFontFileName(QString::fromUtf8(c.name)), c.accepted) << c.name;
    }
}

TEST(ScanNames, EntriesAndTexts)
{
    // The extension keeps its dot and comes back upper-cased. A dot in a folder name such as "a.b"
    // is not taken as an extension when the file name has none.
    EXPECT_EQ(upperExtension(QStringLiteral("/a.b/Font.ttf")), QStringLiteral(".TTF"));
    EXPECT_EQ(upperExtension(QStringLiteral("/a.b/Font")), QString());
    // The status text is the path, three spaces and the count.
    EXPECT_EQ(folderScanStatusText(QStringLiteral("/srv/Fonts"), 12), QStringLiteral("/srv/Fonts   12 file(s)"));
    EXPECT_EQ(folderScanCaption(QStringLiteral("/srv/Fonts"), 0),
              QStringLiteral("/srv/Fonts   0 True Type font file(s) found   FREEWARE Font Manager by Korvanta"));
}

TEST(ScanFolder, ListsAcceptedFilesDirectlyInsideInEnumerationOrder)
{
    // Among the names, ".hidden.ttf" is still listed, because a leading dot does not hide a file
    // from the scan. "sub.ttf" is a directory named like a font and must be left out. "inner.ttf"
    // inside it is not listed, because only entries directly inside the folder are scanned.
    const QString folder = test::TestEnvironment::makeFolder(QStringLiteral("scan"));
    for (const char *name : {"a.TTF", "b.ttf", "c.otf", "d.TTC", "e.pfm", "f.pfb", "g.fon", "h.ttf.bak", ".hidden.ttf"})
        touch(folder + QLatin1Char('/') + QLatin1String(name));
    QDir(folder).mkpath(QStringLiteral("sub.ttf/inner"));
    touch(folder + QStringLiteral("/sub.ttf/inner.ttf"));
    // Names only: a FIFO named like a font is listed, and nothing opens it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(folder + QStringLiteral("/pipe.ttf")).constData(), 0600), 0);

    LinuxPlatform platform;
    QStringList entries;
    ScanFontFolder(platform, folder, entries);

    // The expected list uses the same enumeration and the same directory and name checks, so the
    // comparison holds whatever order the file system returns.
    QStringList expectedOrder;
    ASSERT_TRUE(platform.forEachDirectoryEntry(folder, [&](QByteArrayView name, bool isDirectory) {
        if (!isDirectory && isAcceptedFontFileName(name))
            expectedOrder << folder + QLatin1Char('/') + QFile::decodeName(name.toByteArray());
    }));
    EXPECT_EQ(entries, expectedOrder);
    // The names are stripped of the folder prefix and sorted to check which files were found,
    // independent of their order.
    QStringList names;
    for (const QString &entry : entries)
        names << entry.mid(folder.size() + 1);
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral(".hidden.ttf"), QStringLiteral("a.TTF"), QStringLiteral("b.ttf"),
                                  QStringLiteral("c.otf"), QStringLiteral("d.TTC"), QStringLiteral("e.pfm"),
                                  QStringLiteral("pipe.ttf")}));
}

TEST(ScanFolder, KeepsUnusualNamesWhole)
{
    // The folder name itself contains a blank and a non-ASCII letter, so the prefix of every entry
    // is unusual too.
    const QString folder = test::TestEnvironment::makeFolder(QStringLiteral("odd names é"));
    // Each name must come back unsplit and undecoded wrongly, including a blank, both kinds of
    // quote, CJK and accented letters, and an embedded newline.
    const QStringList names = {QStringLiteral("with blank.ttf"), QStringLiteral("quote\"'.otf"),
                               QStringLiteral("Ünïcødé 字.ttc"), QStringLiteral("line\nbreak.ttf")};
    for (const QString &name : names)
        touch(folder + QLatin1Char('/') + name);
    LinuxPlatform platform;
    QStringList entries;
    ScanFontFolder(platform, folder, entries);
    QStringList expected;
    for (const QString &name : names)
        expected << folder + QLatin1Char('/') + name;
    // Both lists are sorted because enumeration order is not fixed.
    entries.sort();
    expected.sort();
    EXPECT_EQ(entries, expected);
}

TEST(ScanFolder, MissingEmptyAndFileFoldersAddNothing)
{
    LinuxPlatform platform;
    const QString folder = test::TestEnvironment::makeFolder(QStringLiteral("empty"));
    touch(folder + QStringLiteral("/plain.ttf"));
    // The cases are a missing path, an empty string, a regular file passed as a folder, and an
    // empty folder. Each gets a fresh list and must leave it empty.
    for (const QString &path : {folder + QStringLiteral("/missing"), QString(), folder + QStringLiteral("/plain.ttf"),
                                test::TestEnvironment::makeFolder(QStringLiteral("nothing"))}) {
        QStringList entries;
        ScanFontFolder(platform, path, entries);
        EXPECT_TRUE(entries.isEmpty()) << path.toStdString();
    }
}
