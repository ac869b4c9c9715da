// The installed-font listing of the font services: what fontconfig lists in
// the private test configuration, named the way loaded files are described.

#include "platform/linux/FontFileNames.h"
#include "platform/linux/LinuxFontServices.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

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
    InstalledFixture(const QString &fileName, const QByteArray &bytes)
        : m_path(TestEnvironment::instance().fontsFolder + QLatin1Char('/') + fileName)
    {
        EXPECT_TRUE(writeFile(m_path, bytes));
    }
    ~InstalledFixture() { QFile::remove(m_path); }
    const QString &path() const { return m_path; }

private:
    QString m_path;
};

} // namespace

TEST(FontLayerInstalled, ListsTheInterfaceFontsOncePerFileInPathOrder)
{
    LinuxFontServices fonts(TestEnvironment::instance().fontsFolder);
    const auto &rows = fonts.installedFontFiles();
    const auto *dejaVu = rowFor(rows, QStringLiteral("DejaVuSans.ttf"));
    const auto *liberation = rowFor(rows, QStringLiteral("LiberationSerif-Regular.ttf"));
    ASSERT_TRUE(dejaVu);
    ASSERT_TRUE(liberation);
    EXPECT_EQ(dejaVu->fullNames, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(dejaVu->kindSuffix, QStringLiteral(" (TrueType)"));
    EXPECT_EQ(liberation->fullNames, QStringLiteral("Liberation Serif"));
    EXPECT_EQ(dejaVu->path, TestEnvironment::instance().interfaceFonts + QStringLiteral("/DejaVuSans.ttf"));
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_LT(QFile::encodeName(rows[i - 1].path), QFile::encodeName(rows[i].path));
    // Built once: the same rows come back without a rescan.
    EXPECT_EQ(&fonts.installedFontFiles(), &rows);
}

TEST(FontLayerInstalled, RescanPicksUpCopiedAndRemovedFilesWithTheirKinds)
{
    LinuxFontServices fonts(TestEnvironment::instance().fontsFolder);
    const size_t before = fonts.installedFontFiles().size();
    {
        InstalledFixture plain(QStringLiteral("RescanPlain.ttf"),
                               SfntBuilder().setFamily(QStringLiteral("Rescan Plain")).build());
        InstalledFixture collection(
            QStringLiteral("RescanPair.ttc"),
            buildCollection(
                {SfntBuilder().setFamily(QStringLiteral("Rescan One")).build(),
                 SfntBuilder().setFamily(QStringLiteral("Rescan Two")).setSubfamily(QStringLiteral("Bold")).build()}));
        InstalledFixture broken(QStringLiteral("RescanBroken.ttf"), randomBytes(2048, 3));
        const RemovedAtExit copied(TestEnvironment::instance().fontsFolder + QStringLiteral("/NimbusSans-Regular.otf"));
        ASSERT_TRUE(QFile::copy(debianFont(QStringLiteral("NimbusSans-Regular.otf")), copied.path()));

        // Not seen until the rescan.
        EXPECT_EQ(fonts.installedFontFiles().size(), before);
        fonts.rescanInstalledFonts();
        const auto &rows = fonts.installedFontFiles();
        EXPECT_EQ(rows.size(), before + 3);
        const auto *plainRow = rowFor(rows, QStringLiteral("RescanPlain.ttf"));
        const auto *pairRow = rowFor(rows, QStringLiteral("RescanPair.ttc"));
        const auto *cffRow = rowFor(rows, QStringLiteral("NimbusSans-Regular.otf"));
        ASSERT_TRUE(plainRow && pairRow && cffRow);
        EXPECT_EQ(plainRow->fullNames, QStringLiteral("Rescan Plain"));
        EXPECT_EQ(plainRow->path, plain.path());
        EXPECT_EQ(pairRow->fullNames, QStringLiteral("Rescan One & Rescan Two Bold"));
        EXPECT_EQ(pairRow->kindSuffix, QStringLiteral(" (TrueType)"));
        EXPECT_EQ(cffRow->fullNames, QStringLiteral("NimbusSans-Regular")); // its Windows English record
        EXPECT_EQ(cffRow->kindSuffix, QStringLiteral(" (OpenType)"));
        EXPECT_FALSE(rowFor(rows, QStringLiteral("RescanBroken.ttf")));
    }
    fonts.rescanInstalledFonts();
    EXPECT_EQ(fonts.installedFontFiles().size(), before);
    EXPECT_FALSE(rowFor(fonts.installedFontFiles(), QStringLiteral("RescanPlain.ttf")));
}

TEST(FontLayerInstalled, FileNamesAgreeWithTheListing)
{
    // The registry names installed files with the same function.
    const auto faces = readFontFileFacts(debianFont(QStringLiteral("DejaVuSans-Bold.ttf")));
    ASSERT_EQ(faces.size(), 1u);
    EXPECT_EQ(faces[0].fullName, QStringLiteral("DejaVu Sans Bold"));
    EXPECT_EQ(faces[0].family, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(faces[0].kind, FontKind::TrueType);
    EXPECT_TRUE(faces[0].bold);
    EXPECT_EQ(fontKindSuffix(FontKind::Type1), QStringLiteral(" (Type 1)"));
    EXPECT_EQ(fontKindSuffix(FontKind::Bitmap), QStringLiteral(" (Bitmap)"));
}
