// Install states end to end: fixture fonts in the private Fonts folder, the
// isolated fontconfig listing them, the real system font key, the table and
// the classification, with the face the samples list passes (the loaded
// file's description cut to 31 characters).

#include "platform/linux/LinuxFontServices.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/Classification.h"
#include "sources/InstalledFontTable.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace typoscope;
using test::SfntBuilder;
using test::TestEnvironment;

namespace {

// Each test writes real font files: some into the platform's Fonts folder through install, others
// into a separate folder through putElsewhere. It then runs fontconfig's rescan and loads the
// table from the system font key, so every expectation reflects what the installed font services
// report from disk.
class InstalledFontsOnDisk : public ::testing::Test {
protected:
    // Removes only the files that install recorded, then rescans so that the next test's listing
    // no longer names them. Removing the files without the rescan would leave them in the listing,
    // because the table reads the result of the last rescan (see the vanishing-file test).
    void TearDown() override
    {
        for (const QString &path : std::as_const(m_installed))
            QFile::remove(path);
        fontServices().rescanInstalledFonts();
    }

    // rescanInstalledFonts is reached only through the Linux type, so the cast relies on the fonts
    // of a LinuxPlatform being a LinuxFontServices.
    LinuxFontServices &fontServices() { return static_cast<LinuxFontServices &>(m_platform.fonts()); }

    // Family and full name are both set to fullName, so the registered value becomes fullName plus
    // " (TrueType)". For example, "Registry Fixture Alpha" becomes "Registry Fixture Alpha
    // (TrueType)".
    static QByteArray font(const QString &fullName, const QString &subfamily = u"Regular"_qs)
    {
        return SfntBuilder().setFamily(fullName).setSubfamily(subfamily).setFullName(fullName).build();
    }

    // Into the Fonts folder; fontconfig sees it after the next rescan.
    QString install(const QString &fileName, const QByteArray &bytes)
    {
        // The file name is kept exactly as given, so a test can choose the letter case of the
        // extension.
        const QString path = m_fonts + u'/' + fileName;
        EXPECT_TRUE(test::writeFile(path, bytes)) << path.toStdString();
        // Recorded so that TearDown removes this file; files written by putElsewhere are not
        // recorded.
        m_installed.append(path);
        return path;
    }
    QString putElsewhere(const QString &fileName, const QByteArray &bytes)
    {
        const QString path = m_elsewhere + u'/' + fileName;
        EXPECT_TRUE(test::writeFile(path, bytes)) << path.toStdString();
        return path;
    }
    // The rescan must come first: loading before it would read the listing from before the files
    // just written.
    void rescanAndLoad()
    {
        fontServices().rescanInstalledFonts();
        m_table.LoadInstalledFontTable();
    }

    // What the samples list passes as face: the description of the loaded
    // file, cut to the 31 characters of a face name.
    QString face(const QString &path)
    {
        // The file must load at least one font for its description to be read. It is removed again
        // at once, so later calls and other tests start without it loaded.
        EXPECT_GT(m_platform.fonts().addFontResource(path), 0) << path.toStdString();
        const QString description = m_platform.fonts().fontResourceDescription(path);
        m_platform.fonts().removeFontResource(path);
        // A 32-character description keeps its first 31 characters here; a 31-character one stays
        // whole.
        return description.left(kMaxFaceNameLength);
    }
    // The face is derived from the file itself and checked against the table as it was at the last
    // load.
    QString classify(const QString &path) { return ClassifyFontEntry(face(path), path, m_table, m_platform); }

    LinuxPlatform m_platform;
    // Declared after m_platform, so the platform is constructed before the table takes a reference
    // to it.
    InstalledFontTable m_table{m_platform};
    QString m_fonts = m_platform.specialFolder(SpecialFolder::Fonts);
    QString m_elsewhere = TestEnvironment::makeFolder(u"elsewhere"_qs);
    QStringList m_installed;
};

using ClassifyEndToEnd = InstalledFontsOnDisk;
using RegistryEndToEnd = InstalledFontsOnDisk;

// The installed file has both its face and its file name registered and lies in the Fonts folder,
// so it is InstalledSystem. The copy and the renamed copy keep the registered face, so both are
// InstalledAlready. The stranger matches neither the name nor the file, so it gets an empty
// result.
TEST_F(ClassifyEndToEnd, FontInTheFontsFolderIsInstalledSystemItsCopyInstalledAlreadyAStrangerNothing)
{
    const QByteArray alpha = font(u"Registry Fixture Alpha"_qs);
    const QString installed = install(u"regfix-alpha.ttf"_qs, alpha);
    const QString copy = putElsewhere(u"regfix-alpha.ttf"_qs, alpha);
    const QString renamedCopy = putElsewhere(u"Alpha Renamed.TTF"_qs, alpha);
    const QString stranger = putElsewhere(u"regfix-stranger.ttf"_qs, font(u"Registry Fixture Stranger"_qs));
    rescanAndLoad();

    EXPECT_TRUE(m_table.InstalledFontNames().contains(u"Registry Fixture Alpha (TrueType)"_qs));
    EXPECT_TRUE(m_table.InstalledFontFiles().contains(u"regfix-alpha.ttf"_qs));
    EXPECT_EQ(classify(installed), kInstalledSystem);
    EXPECT_EQ(classify(copy), kInstalledAlready);
    EXPECT_EQ(classify(renamedCopy), kInstalledAlready);
    EXPECT_EQ(classify(stranger), QString());
}

// fontconfig lists the .otf file, yet both the installed file and its copy get an empty result, so
// the extension decides before any lookup.
TEST_F(ClassifyEndToEnd, OpenTypeFileIsNotClassifiedEvenWhenInstalled)
{
    const QByteArray bytes = font(u"Registry Fixture Open"_qs);
    const QString installed = install(u"regfix-open.otf"_qs, bytes);
    const QString copy = putElsewhere(u"regfix-open.OTF"_qs, bytes);
    rescanAndLoad();

    EXPECT_TRUE(m_table.InstalledFontFiles().contains(u"regfix-open.otf"_qs));
    EXPECT_EQ(classify(installed), QString());
    EXPECT_EQ(classify(copy), QString());
}

TEST_F(ClassifyEndToEnd, FullNamesOf31And32CharactersClassifyByTheCutFace)
{
    const QString name31 = u"Registry Fixture Thirty One Chr"_qs;
    const QString name32 = u"Registry Fixture Thirty Two Char"_qs;
    // These asserts guard the boundary itself; a literal of another length would make the
    // expectations below test nothing about the cut.
    ASSERT_EQ(name31.size(), 31);
    ASSERT_EQ(name32.size(), 32);
    const QByteArray font31 = font(name31);
    const QByteArray font32 = font(name32);
    const QString installed31 = install(u"regfix-31.ttf"_qs, font31);
    const QString installed32 = install(u"regfix-32.ttf"_qs, font32);
    const QString copy31 = putElsewhere(u"regfix-31.ttf"_qs, font31);
    const QString copy32 = putElsewhere(u"regfix-32.ttf"_qs, font32);
    const QString renamed32 = putElsewhere(u"regfix-32-renamed.ttf"_qs, font32);
    rescanAndLoad();

    // Registration uses the whole 32-character name; only the face that is passed to
    // classification is cut.
    ASSERT_TRUE(m_table.InstalledFontNames().contains(name32 + u" (TrueType)"_qs));
    EXPECT_EQ(face(installed32), name32.left(31));

    // 31 characters: the cut face is the whole name.
    EXPECT_EQ(classify(installed31), kInstalledSystem);
    EXPECT_EQ(classify(copy31), kInstalledAlready);
    // 32: the cut face misses the registered name; only the file name is known.
    EXPECT_EQ(classify(installed32), kInstalledAlready);
    EXPECT_EQ(classify(copy32), kInstalledAlready);
    EXPECT_EQ(classify(renamed32), QString());
}

// The registered description joins both members with " & " and runs well past 31 characters, so
// the cut face misses the name. The short pair "RF L & RF R" fits in 31 characters, so its face
// matches and the installed file becomes InstalledSystem.
TEST_F(ClassifyEndToEnd, CollectionIsFoundByItsWholeDescription)
{
    const QByteArray pair =
        test::buildCollection({font(u"Registry Fixture Left"_qs), font(u"Registry Fixture Right"_qs)});
    const QString installed = install(u"regfix-pair.ttc"_qs, pair);
    const QString copy = putElsewhere(u"regfix-pair.ttc"_qs, pair);
    rescanAndLoad();

    EXPECT_TRUE(m_table.InstalledFontNames().contains(u"Registry Fixture Left & Registry Fixture Right (TrueType)"_qs));
    // The description is cut to 31 characters, so the collection's face is
    // not registered; its file name still is.
    EXPECT_EQ(classify(installed), kInstalledAlready);
    EXPECT_EQ(classify(copy), kInstalledAlready);

    const QByteArray shortPair = test::buildCollection({font(u"RF L"_qs), font(u"RF R"_qs)});
    const QString shortInstalled = install(u"regfix-short.ttc"_qs, shortPair);
    rescanAndLoad();
    EXPECT_EQ(classify(shortInstalled), kInstalledSystem);
}

// A font that fontconfig finds outside the Fonts folder has the full path as its data, and hasFile
// matches that full path.
TEST_F(RegistryEndToEnd, FontsOutsideTheFontsFolderAreRegisteredByFullPath)
{
    const QString dejaVu = TestEnvironment::instance().interfaceFonts + u"/DejaVuSans.ttf"_qs;
    if (!QFileInfo::exists(dejaVu))
        GTEST_SKIP() << "fonts-dejavu-core is not installed";
    rescanAndLoad();
    // Opened without creation, so a key that is missing yields null and the ASSERT stops the test.
    auto key = m_platform.registry().openKey(RegistryRoot::LocalMachine, kNtFontsKeyPath, false);
    ASSERT_TRUE(key);
    const std::optional<QString> data = key->readString(u"DejaVu Sans (TrueType)"_qs);
    ASSERT_TRUE(data);
    EXPECT_TRUE(data->startsWith(u'/')) << data->toStdString();
    EXPECT_TRUE(data->endsWith(u"/DejaVuSans.ttf"_qs)) << data->toStdString();
    EXPECT_TRUE(m_table.hasFile(*data));
}

TEST_F(RegistryEndToEnd, InstallWriteMakesTheCopiedFileAndTheValueKnownNowAndInTheNextRun)
{
    // Loaded before the copy, so the table starts without the new font.
    m_table.LoadInstalledFontTable();
    // As the install does: copy into the Fonts folder, write the value named
    // by the family, flush, reload the table.
    const QString installed =
        install(u"regfix-beta.ttf"_qs,
                SfntBuilder().setFamily(u"Registry Fixture Beta"_qs).setSubfamily(u"Bold"_qs).setWeight(700).build());
    auto key = m_platform.registry().openKey(RegistryRoot::LocalMachine, kNtFontsKeyPath, false);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->writeString(u"Registry Fixture Beta (TrueType)"_qs, u"regfix-beta.ttf"_qs));
    EXPECT_TRUE(key->flush());
    // The key is released before the reload, so the table reads the key after the write has been
    // flushed and closed.
    key.reset();
    m_table.LoadInstalledFontTable();

    EXPECT_TRUE(m_table.hasName(u"Registry Fixture Beta (TrueType)")) << "the written value";
    EXPECT_TRUE(m_table.hasName(u"Registry Fixture Beta Bold (TrueType)")) << "fontconfig saw the copied file";
    // The family alone, the face the install writes under, classifies as InstalledSystem, and so
    // does the face taken from the file.
    EXPECT_EQ(ClassifyFontEntry(u"Registry Fixture Beta"_qs, installed, m_table, m_platform), kInstalledSystem);
    EXPECT_EQ(classify(installed), kInstalledSystem);

    // A fresh platform and table still find the value, so the write outlives the key object and
    // this platform instance.
    LinuxPlatform nextRun;
    InstalledFontTable nextTable(nextRun);
    nextTable.LoadInstalledFontTable();
    EXPECT_TRUE(nextTable.hasName(u"Registry Fixture Beta (TrueType)"));
}

TEST_F(RegistryEndToEnd, FontFileThatVanishesIsDroppedAtTheNextRescan)
{
    const QString gone = install(u"regfix-gone.ttf"_qs, font(u"Registry Fixture Gone"_qs));
    rescanAndLoad();
    ASSERT_TRUE(m_table.hasName(u"Registry Fixture Gone (TrueType)"));
    ASSERT_TRUE(QFile::remove(gone));
    // This load has no rescan behind it, so it still reads a listing that names the deleted file;
    // the rescan on the next line is what drops it.
    m_table.LoadInstalledFontTable(); // the listing of the last rescan still names it
    rescanAndLoad();
    EXPECT_FALSE(m_table.hasName(u"Registry Fixture Gone (TrueType)"));
    // Dropping the file also removes its file name from the file list, not only its name from the
    // name list.
    EXPECT_FALSE(m_table.hasFile(u"regfix-gone.ttf"));
}

} // namespace
