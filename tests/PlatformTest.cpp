#include "platform/CaseFold.h"
#include "platform/PathCodec.h"
#include "platform/linux/LinuxPlatform.h"
#include "samples/SampleRules.h"
#include "sources/FolderScan.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <gtest/gtest.h>

using namespace typoscope;

TEST(PlatformFolders, FontsFolderIsThePrivateUserFontFolderAndExists)
{
    LinuxPlatform platform;
    EXPECT_EQ(platform.specialFolder(SpecialFolder::Fonts), test::TestEnvironment::instance().fontsFolder);
    EXPECT_TRUE(platform.directoryExists(platform.specialFolder(SpecialFolder::Fonts)));
}

namespace {

QString escaped(std::initializer_list<char16_t> units)
{
    QString text;
    for (const char16_t unit : units)
        text.append(QChar(unit));
    return text;
}

} // namespace

TEST(PlatformPathCodec, EveryByteStringComesBackWholeAndUtf8DecodesAsUsual)
{
    const struct {
        QByteArray bytes;
        QString decoded;
    } cases[] = {
        {QByteArray("/srv/fonts/plain.ttf"), QStringLiteral("/srv/fonts/plain.ttf")},
        {QByteArray("caf\xC3\xA9.ttf"), QStringLiteral("caf\u00E9.ttf")},
        {QByteArray("caf\xE9.ttf"), QStringLiteral("caf") + QChar(0xDCE9) + QStringLiteral(".ttf")},
        {QByteArray("caf\xEF\xBF\xBD.ttf"), QStringLiteral("caf\uFFFD.ttf")},
        {QByteArray("\xF0\x9F\x98\x80"), QString::fromUtf8("\xF0\x9F\x98\x80")},     // outside the BMP
        {QByteArray("\xED\xB3\xA9"), escaped({0xDCED, 0xDCB3, 0xDCA9})},             // an encoded surrogate
        {QByteArray("\xC3"), QString(QChar(0xDCC3))},                                // cut sequence
        {QByteArray("\xC0\xAF"), escaped({0xDCC0, 0xDCAF})},                         // overlong "/"
        {QByteArray("\xF4\x90\x80\x80"), escaped({0xDCF4, 0xDC90, 0xDC80, 0xDC80})}, // above U+10FFFF
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes.toHex().toStdString());
        EXPECT_EQ(decodePath(c.bytes), c.decoded);
        EXPECT_EQ(encodePath(decodePath(c.bytes)), c.bytes);
    }
    // Every single byte and every pair of bytes.
    for (int a = 0; a < 256; ++a) {
        for (int b = 0; b < 256; ++b) {
            const QByteArray bytes{char(a), char(b)};
            ASSERT_EQ(encodePath(decodePath(bytes)), bytes) << a << " " << b;
        }
    }
}

TEST(PlatformPathCodec, TheStringOperationsThePathsGoThroughKeepTheEscapedBytes)
{
    const QByteArray bytes("/srv/./fonts//caf\xE9/ma\xFF.ttf");
    const QString path = decodePath(bytes);
    EXPECT_EQ(encodePath(QDir::cleanPath(path)), QByteArray("/srv/fonts/caf\xE9/ma\xFF.ttf"));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(encodePath(parts[3]), QByteArray("caf\xE9"));
    // QString::toUpper() turns a lone surrogate into U+FFFD once it changes
    // anything, so paths are upper-cased only by our own ASCII and per-code-point rules.
    EXPECT_EQ(upperExtension(decodePath("x\xE9.p\xFF"
                                        "fm")),
              QStringLiteral(".P") + QChar(0xDCFF) + QStringLiteral("FM"));
    EXPECT_EQ(encodePath(caseFoldKey(parts[4])), QByteArray("ma\xFF.ttf"));
    EXPECT_EQ(upperExtension(decodePath("x\xE9.pfm")), QStringLiteral(".PFM"));
    EXPECT_EQ(decodePath("CAF\xE9.PFB").compare(decodePath("caf\xE9.pfb"), Qt::CaseInsensitive), 0);
    EXPECT_NE(decodePath("caf\xE9.pfb").compare(decodePath("caf\xE8.pfb"), Qt::CaseInsensitive), 0);
    const EntryParts entry = entryParts(path);
    EXPECT_EQ(encodePath(entry.dir), QByteArray("/srv/./fonts//caf\xE9"));
    EXPECT_EQ(encodePath(entry.name), QByteArray("ma\xFF.ttf"));
}
