// The fonts a start sets up, each start a process of its own as a user's is:
// the toolkit is given only the interface's fonts and the fallbacks, while
// the installed-font listing stays whole and right from one start to the next.

#include "StartupFontsTest.h"

#include "app/Application.h"
#include "platform/InterfaceFonts.h"
#include "platform/linux/LinuxFontServices.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <gtest/gtest.h>

#include <cstdio>

using namespace typoscope;
using namespace typoscope::test;

namespace {

const char kModeVariable[] = "TYPOSCOPE_TEST_START_CHILD";
// Covered by no interface font (DejaVu Sans, Liberation): only by the
// installed font the test makes, or by none.
const QChar kCoveredElsewhere(0x4E2D);
const QChar kCoveredNowhere(0x4E2E);

// A folder of fonts with a configuration of its own beside the interface fonts.
struct Machine {
    QString root;
    QString fonts;
    QString conf;
    QString cache;
};

Machine makeMachine(const QString &hint)
{
    Machine machine;
    machine.root = TestEnvironment::makeFolder(hint);
    machine.fonts = machine.root + QStringLiteral("/fonts");
    machine.conf = machine.root + QStringLiteral("/fonts.conf");
    machine.cache = machine.root + QStringLiteral("/cache");
    QDir().mkpath(machine.fonts);
    writeFile(machine.conf, QStringLiteral("<?xml version=\"1.0\"?>\n<fontconfig>\n  <dir>%1</dir>\n  <dir>%2</dir>\n"
                                           "  <cachedir>%3/fc-cache</cachedir>\n</fontconfig>\n")
                                .arg(TestEnvironment::instance().interfaceFonts.toHtmlEscaped(),
                                     machine.fonts.toHtmlEscaped(), machine.root.toHtmlEscaped())
                                .toUtf8());
    return machine;
}

// One start of the program's font set-up on that machine; its report, line by line.
QStringList startOn(const Machine &machine, const QString &mode)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kModeVariable), mode);
    env.insert(QStringLiteral("FONTCONFIG_FILE"), machine.conf);
    env.insert(QStringLiteral("XDG_CACHE_HOME"), machine.cache);
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {machine.fonts});
    EXPECT_TRUE(child.waitForFinished(30000));
    EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardError().constData();
    return QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Whether the middle of the ink of a character drawn in the interface's font
// is inked: a filled box is, the hollow box of a missing character is not.
QString inkedInTheMiddle(const QChar character)
{
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        QFont font = QApplication::font();
        font.setPixelSize(64);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, QString(character));
    }
    int left = image.width(), right = -1, top = image.height(), bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return QStringLiteral("blank");
    return qGray(image.pixel((left + right) / 2, (top + bottom) / 2)) < 128 ? QStringLiteral("filled")
                                                                            : QStringLiteral("hollow");
}

} // namespace

namespace typoscope::test {

bool isStartChild()
{
    return !qEnvironmentVariableIsEmpty(kModeVariable);
}

int runStartChild(int argc, char **argv)
{
    if (argc < 2)
        return 2;
    const QString mode = qEnvironmentVariable(kModeVariable);
    const QString fontsFolder = QFile::decodeName(argv[1]);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    TyposcopeApplication app(qtArgc, argv);
    if (mode == QStringLiteral("installed")) {
        LinuxFontServices fonts(fontsFolder);
        for (const auto &row : fonts.installedFontFiles()) {
            std::printf("%s\n", qPrintable(QFileInfo(row.path).fileName() + QLatin1Char('\t') + row.fullNames +
                                           row.kindSuffix));
        }
    } else if (mode == QStringLiteral("interface")) {
        for (const QString &family : QFontDatabase::families())
            std::printf("family %s\n", qPrintable(family));
        std::printf("elsewhere %s\n", qPrintable(inkedInTheMiddle(kCoveredElsewhere)));
        std::printf("nowhere %s\n", qPrintable(inkedInTheMiddle(kCoveredNowhere)));
        std::printf("tahoma %s\n", qPrintable(substituteFamily(QStringLiteral("Tahoma"))));
    }
    std::fflush(stdout);
    return 0;
}

} // namespace typoscope::test

TEST(StartupFonts, TheInterfaceGetsItsFamiliesAndFallbacksOnlyAndStillDrawsEveryCoveredCharacter)
{
    const Machine machine = makeMachine(QStringLiteral("start-interface"));
    // Fonts that add no character beyond the interface's own, and one that
    // alone covers a character.
    for (int i = 0; i < 5; ++i) {
        writeFile(machine.fonts + QStringLiteral("/filler-%1.ttf").arg(i),
                  SfntBuilder().setFamily(QStringLiteral("Filler %1").arg(i)).build());
    }
    writeFile(machine.fonts + QStringLiteral("/elsewhere.ttf"),
              SfntBuilder().setFamily(QStringLiteral("Covers Elsewhere")).addCharacters(kCoveredElsewhere).build());

    // The first start works it out from every installed font, the next from
    // what it kept; after that, a kept file whose counts are garbage behind
    // its right header is worked out again.
    const QString kept = machine.cache + QStringLiteral("/typoscope/interface-fonts.cache");
    for (const QString start : {QStringLiteral("first"), QStringLiteral("next"), QStringLiteral("damaged")}) {
        SCOPED_TRACE(start.toStdString());
        if (start == QLatin1String("damaged"))
            ASSERT_TRUE(writeFile(kept, damagedBehindItsHeader(kept)));
        const QStringList report = startOn(machine, QStringLiteral("interface"));
        EXPECT_TRUE(report.contains(QStringLiteral("family DejaVu Sans")));
        EXPECT_TRUE(report.contains(QStringLiteral("family Covers Elsewhere")));
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(report.contains(QStringLiteral("family Filler %1").arg(i)));
        // Drawn from the only font that has it; the control shows a missing character.
        EXPECT_TRUE(report.contains(QStringLiteral("elsewhere filled"))) << report.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(report.contains(QStringLiteral("nowhere hollow"))) << report.join(QLatin1Char('|')).toStdString();
        // Names resolve against every installed font, as fontconfig substitutes them.
        EXPECT_EQ(report.filter(QStringLiteral("tahoma ")).size(), 1);
    }
    EXPECT_GT(QFileInfo(kept).size(), 100);
}

TEST(StartupFonts, EachStartListsTheFontsInstalledSinceTheLastOneWithTheirNames)
{
    const Machine machine = makeMachine(QStringLiteral("start-installed"));
    const QString font = machine.fonts + QStringLiteral("/late.ttf");
    auto rowOfLate = [&machine] {
        const QStringList rows = startOn(machine, QStringLiteral("installed")).filter(QStringLiteral("late.ttf\t"));
        return rows.isEmpty() ? QString() : rows.join(QLatin1Char('|'));
    };
    EXPECT_EQ(rowOfLate(), QString());
    EXPECT_EQ(rowOfLate(), QString());

    // Installed by another program between two starts.
    ASSERT_TRUE(writeFile(font, SfntBuilder().setFamily(QStringLiteral("Late Arrival")).build()));
    EXPECT_EQ(rowOfLate(), QStringLiteral("late.ttf\tLate Arrival (TrueType)"));
    EXPECT_EQ(rowOfLate(), QStringLiteral("late.ttf\tLate Arrival (TrueType)"));

    // Rewritten in place, which leaves its folder's time alone: still read anew.
    {
        QFile file(font);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(SfntBuilder().setFamily(QStringLiteral("Late Revision")).setDsig(true).build());
    }
    QFile(font).setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
    EXPECT_EQ(rowOfLate(), QStringLiteral("late.ttf\tLate Revision (TrueType)"));

    // Removed by hand.
    ASSERT_TRUE(QFile::remove(font));
    EXPECT_EQ(rowOfLate(), QString());
}
