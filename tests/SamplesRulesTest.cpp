/*
 * Checks the list's pure rules: row heights from the sample size, label text and colour per
 * install state, the sample line's text, and where a metrics file finds its outline partner. Most
 * tests call the free functions directly and compare them against literal tables. Only the partner
 * test touches disk; it creates empty files under a test folder, including names whose bytes are
 * not UTF-8.
 */
#include "platform/PathCodec.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/SampleRules.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <cstdio>

using namespace typoscope;

TEST(SamplesRules, MeasuredHeightFollowsTheSizeFormulaRoundingHalfToEven)
{
    const struct {
        int size;
        int height;
    } cases[] = {{20, 60}, {50, 138}, {100, 230}, {0, 1}, {-20, 1}, {400, 1}, {100000, 1}, {5, 16}, {178, 284}};
    for (const auto &c : cases)
        EXPECT_EQ(measureItemHeight(c.size), c.height) << c.size;
    // The drawn height adds 22 to the sample height, so 30 gives 52 and 0 gives 22, and a huge
    // value stops at kMaxItemHeight.
    EXPECT_EQ(drawnItemHeight(30), 52);
    EXPECT_EQ(drawnItemHeight(0), 22);
    EXPECT_EQ(drawnItemHeight(2000000000), kMaxItemHeight);
}

TEST(SamplesRules, LabelTextPerKind)
{
    const QString status = QStringLiteral("   Installed Already");
    EXPECT_EQ(labelText(entryParts(QStringLiteral("/f/Vera.ttf")), QStringLiteral("Bitstream Vera Sans"),
                        QStringLiteral("Bitstream Vera Sans"), QStringLiteral("Bitstream Vera Sans"), status),
              QStringLiteral("Vera.ttf      Bitstream Vera Sans      (Bitstream Vera Sans)    Installed Already"));
    // A metrics entry also names its outline partner after " | ", with the extension upper-cased
    // as ".PFB".
    EXPECT_EQ(labelText(entryParts(QStringLiteral("/f/c059.Pfm")), QStringLiteral("C059 Roman"),
                        QStringLiteral("C059 Roman"), QStringLiteral("C059"), QStringLiteral("   ")),
              QStringLiteral("c059.Pfm | c059.PFB      C059 Roman       (C059)    "));
    // With no names at all, the padding and the empty parentheses are still written.
    EXPECT_EQ(labelText(entryParts(QStringLiteral("/x.otf")), {}, {}, {}, QStringLiteral("   ")),
              QStringLiteral("x.otf            ()    "));
}

TEST(SamplesRules, EntryPartsKeepTheRootsSeparator)
{
    // A file at the root keeps "/" as its directory rather than an empty string.
    EXPECT_EQ(entryParts(QStringLiteral("/x.ttf")).dir, QStringLiteral("/"));
    EXPECT_EQ(entryParts(QStringLiteral("/a/b.c/x.TtC")).dir, QStringLiteral("/a/b.c"));
    // The extension comes back upper-cased, and the dot in "b.c" stays in the directory.
    EXPECT_EQ(entryParts(QStringLiteral("/a/b.c/x.TtC")).ext, QStringLiteral(".TTC"));
    EXPECT_EQ(entryParts(QStringLiteral("/a/b.c/x.TtC")).name, QStringLiteral("x.TtC"));
}

TEST(SamplesRules, LabelColours)
{
    const QColor text(1, 2, 3);
    const struct {
        const char *status;
        bool inFonts;
        bool selected;
        QColor color;
    } cases[] = {
        {"   Installed Already", false, false, QColor(255, 0, 0)},
        {"   Installed Already", true, false, QColor(255, 0, 0)},
        {"   Installed(System)", false, false, QColor(255, 0, 255)},
        {"   Installed(System)", true, false, QColor(0, 0, 128)},
        {"   ", false, false, text},
        {"   Installed(System)", true, true, QColor(255, 255, 255)},
    };
    // Selection wins over every state; "Installed Already" is red either way, "Installed(System)"
    // is magenta outside the Fonts folder and navy inside it, and a blank status uses the given
    // text colour.
    for (const auto &c : cases)
        EXPECT_EQ(labelColor(QString::fromLatin1(c.status), c.inFonts, c.selected, text), c.color) << c.status;
}

TEST(SamplesRules, SampleLineText)
{
    const QString sample = QStringLiteral("Hamburgefonstiv");
    const QString description = QStringLiteral("DejaVu Sans");
    EXPECT_EQ(sampleLineText(false, sample, description, description), sample);
    EXPECT_EQ(sampleLineText(true, sample, description, description), description);
    // With no description, either mode draws "Unknown".
    EXPECT_EQ(sampleLineText(false, sample, {}, {}), QStringLiteral("Unknown"));
    EXPECT_EQ(sampleLineText(true, sample, {}, {}), QStringLiteral("Unknown"));
    // An empty sample text shows the description, whatever came before.
    EXPECT_EQ(sampleLineText(false, {}, description, description), description);
    EXPECT_EQ(sampleLineText(false, {}, {}, {}), QString());
}

TEST(SamplesRules, Type1PartnerBesideInParentOrMissing)
{
    LinuxPlatform platform;
    const QString parent = test::TestEnvironment::makeFolder(QStringLiteral("type1"));
    const QString dir = parent + QStringLiteral("/pfm");
    QDir().mkpath(dir);
    // ASSERT_TRUE inside the lambda returns from the lambda only; the test goes on.
    auto touch = [](const QString &path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch(dir + QStringLiteral("/beside.pfm"));
    touch(dir + QStringLiteral("/beside.pfb"));
    touch(dir + QStringLiteral("/upper.PFM"));
    touch(dir + QStringLiteral("/upper.PFB"));
    touch(dir + QStringLiteral("/mixed.pfm"));
    touch(dir + QStringLiteral("/mixed.PfB"));
    touch(dir + QStringLiteral("/up.pfm"));
    touch(parent + QStringLiteral("/up.pfb"));
    touch(dir + QStringLiteral("/lonely.pfm"));
    // The partner is looked for beside the metrics file in any letter case, then in the parent
    // folder; if none is found, the parent folder with ".PFB" is named anyway, as for lonely.pfm.
    EXPECT_EQ(type1LoadName(platform, dir + QStringLiteral("/beside.pfm")),
              dir + QStringLiteral("/beside.pfm|") + dir + QStringLiteral("/beside.pfb"));
    EXPECT_EQ(type1LoadName(platform, dir + QStringLiteral("/upper.PFM")),
              dir + QStringLiteral("/upper.PFM|") + dir + QStringLiteral("/upper.PFB"));
    EXPECT_EQ(type1LoadName(platform, dir + QStringLiteral("/mixed.pfm")),
              dir + QStringLiteral("/mixed.pfm|") + dir + QStringLiteral("/mixed.PfB"));
    EXPECT_EQ(type1LoadName(platform, dir + QStringLiteral("/up.pfm")),
              dir + QStringLiteral("/up.pfm|") + parent + QStringLiteral("/up.pfb"));
    EXPECT_EQ(type1LoadName(platform, dir + QStringLiteral("/lonely.pfm")),
              dir + QStringLiteral("/lonely.pfm|") + parent + QStringLiteral("/lonely.PFB"));

    // A name that is not UTF-8: the partner found on disk keeps its bytes.
    const test::RemovedAtExit metrics(dir + QLatin1Char('/') + decodePath("caf\xE9.pfm"));
    const test::RemovedAtExit outline(dir + QLatin1Char('/') + decodePath("caf\xE9.PfB"));
    for (const char *name : {"caf\xE9.pfm", "caf\xE9.PfB"}) {
        // std::fopen takes the raw bytes, so the name on disk holds the single byte 0xE9.
        std::FILE *file = std::fopen((encodePath(dir) + '/' + name).constData(), "wb");
        ASSERT_NE(file, nullptr);
        std::fclose(file);
    }
    // The paths are compared as encoded bytes, so a decoding that lost the byte would fail here.
    EXPECT_EQ(encodePath(type1LoadName(platform, dir + QLatin1Char('/') + decodePath("caf\xE9.pfm"))),
              encodePath(dir) + "/caf\xE9.pfm|" + encodePath(dir) + "/caf\xE9.PfB");
}
