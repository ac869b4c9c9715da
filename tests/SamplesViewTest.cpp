#include "samples/FontEntryModel.h"
#include "samples/SamplesList.h"
#include "support/MainFormHarness.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

QString mixedFolder()
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("mixed"));
    QFile::copy(debianFont(QStringLiteral("DejaVuSerif.ttf")), folder + QStringLiteral("/DejaVuSerif.ttf"));
    QFile::copy(debianFont(QStringLiteral("C059-Roman.otf")), folder + QStringLiteral("/C059-Roman.otf"));
    writeFile(folder + QStringLiteral("/boxes.ttf"),
              SfntBuilder().setFamily(QStringLiteral("Shared Name")).setStyle(GlyphStyle::Box).build());
    writeFile(folder + QStringLiteral("/pair.ttc"),
              buildCollection({SfntBuilder().setFamily(QStringLiteral("Pair One")).build(),
                               SfntBuilder().setFamily(QStringLiteral("Pair Two")).setStyle(GlyphStyle::Bar).build()}));
    PfmMetrics metrics;
    metrics.faceName = QStringLiteral("Nimbus Sans");
    metrics.postScriptName = QStringLiteral("NimbusSans-Regular");
    writeFile(folder + QStringLiteral("/nimbus.pfm"), buildPfm(metrics));
    QFile::copy(debianFont(QStringLiteral("NimbusSans-Regular.pfb")), folder + QStringLiteral("/nimbus.pfb"));
    writeFile(folder + QStringLiteral("/broken.ttf"), QByteArray());
    writeFile(folder + QStringLiteral("/text.otf"), QByteArray("just some text\n"));
    return folder;
}

} // namespace

TEST(SamplesView, MixedFolderPaintsEveryEntryAndLeavesNothingLoaded)
{
    MainFormHarness harness;
    harness.openFolder(mixedFolder());
    const QImage image = harness.paintList();
    harness.saveShot(image, QStringLiteral("mixed-folder"));
    EXPECT_EQ(harness.form->fontbox->count(), 7);
    EXPECT_EQ(harness.platform.fonts().loadedResourceCount(), 0);
}
