#include "operations/TemporaryLoads.h"
#include "platform/FontPublication.h"
#include "platform/PathCodec.h"
#include "platform/linux/SessionFontPublisher.h"
#include "support/MainFormHarness.h"
#include "support/RecordingPlatform.h"
#include "support/SessionBus.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// Two fixture fonts in a folder of their own.
struct TwoFonts {
    TwoFonts()
    {
        const QString folder = TestEnvironment::makeFolder(QStringLiteral("charmap"));
        first = folder + QStringLiteral("/first.ttf");
        second = folder + QStringLiteral("/second font.ttf");
        writeFile(first, SfntBuilder().setFamily(QStringLiteral("Charmap First")).build());
        writeFile(second, SfntBuilder().setFamily(QStringLiteral("Charmap Second")).build());
    }
    QString first, second;
};

// What another process reads from a publication folder.
QStringList readInAnotherProcess(const QString &folder)
{
    QProcess reader;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TYPOSCOPE_TEST_PRINT_PUBLISHED"), folder);
    reader.setProcessEnvironment(env);
    reader.start(QCoreApplication::applicationFilePath(), {});
    EXPECT_TRUE(reader.waitForFinished(30000));
    EXPECT_EQ(reader.exitCode(), 0);
    QStringList paths;
    for (const QByteArray &path : reader.readAllStandardOutput().split('\0')) {
        if (!path.isEmpty())
            paths.append(decodePath(path));
    }
    return paths;
}

// Counts the session's font-change signals, as our helpers listen for them.
class FontChangeListener : public QObject {
    Q_OBJECT
public:
    int received = 0;
public slots:
    void fontChange() { ++received; }
};

} // namespace

// The character map's loads: what stays loaded, what is recorded, and how
// many broadcasts each step sends, with the list each one published.
TEST(OperationsTemporaryLoads, CharacterMapLoadsUnloadAndBroadcastInOrder)
{
    const TwoFonts fonts;
    struct Case {
        const char *name;
        QStringList commands;
        QStringList recorded;
        QList<QStringList> broadcasts; // each with the list it published
    };
    const Case cases[] = {
        {"two files in a row", {fonts.first, fonts.second}, {fonts.second}, {{fonts.first}, {}, {fonts.second}}},
        {"the same file twice", {fonts.first, fonts.first}, {fonts.first}, {{fonts.first}, {}, {fonts.first}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        RecordingPlatform platform;
        QStringList CharacterMapFonts;
        TemporaryLoads loads(platform, CharacterMapFonts);
        for (const QString &path : c.commands) {
            loads.LoadCharacterMapFont(path);
            loads.BroadcastFontChange(); // the character map command's one broadcast
        }
        EXPECT_EQ(CharacterMapFonts, c.recorded);
        EXPECT_EQ(platform.broadcasts, c.broadcasts);
        EXPECT_EQ(platform.fonts().loadedResourceCount(), 1);
        EXPECT_FALSE(platform.fonts().fontResourceDescription(c.recorded.first()).isEmpty());
    }
}

TEST(OperationsTemporaryLoads, ClosingReleasesTheCharacterMapFontWithOneBroadcastAndNoneWithout)
{
    const TwoFonts fonts;
    for (const bool charmapUsed : {false, true}) {
        SCOPED_TRACE(charmapUsed ? "after one character map command" : "no character map command");
        auto owned = std::make_unique<RecordingPlatform>();
        RecordingPlatform &platform = *owned;
        MainFormHarness harness(std::move(owned));
        if (charmapUsed)
            harness.form->temporaryLoads().LoadCharacterMapFont(fonts.first);
        const int loadedBefore = platform.fonts().loadedResourceCount();
        harness.form->close();
        EXPECT_EQ(platform.broadcasts.size(), charmapUsed ? 1 : 0);
        if (charmapUsed) {
            EXPECT_EQ(platform.broadcasts.first(), QStringList());
            EXPECT_EQ(platform.fonts().loadedResourceCount(), loadedBefore - 1);
            EXPECT_TRUE(platform.fonts().fontResourceDescription(fonts.first).isEmpty());
            // The list itself stays until the window is destroyed.
            EXPECT_EQ(harness.form->CharacterMapFonts, QStringList{fonts.first});
        }
    }
}

// The real broadcast: the list file of this process, read back by another
// process, side by side with a second running copy's list.
TEST(OperationsTemporaryLoads, PublishedListsAreReadBackByAnotherProcessSideBySide)
{
    const TwoFonts fonts;
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("published")) + QStringLiteral("/typoscope");
    auto firstCopy = std::make_unique<SessionFontPublisher>(folder);
    SessionFontPublisher secondCopy(folder);
    ASSERT_TRUE(firstCopy->publish({fonts.first}));
    ASSERT_TRUE(secondCopy.publish({fonts.second, fonts.first}));
    EXPECT_EQ(QFile::permissions(folder) & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther), 0);

    QStringList merged = readInAnotherProcess(folder);
    merged.sort(); // the copies' order is their lists' names
    EXPECT_EQ(merged.join(u'|').toStdString(), (QStringList{fonts.first, fonts.second}.join(u'|').toStdString()))
        << "the reader merges the copies' lists, each path once";

    // A replaced list replaces; a file gone from the disk is not listed.
    ASSERT_TRUE(firstCopy->publish({}));
    QFile::remove(fonts.first);
    EXPECT_EQ(readInAnotherProcess(folder), QStringList{fonts.second});

    // A copy that ends normally takes its files with it.
    const QString firstList = firstCopy->listFile();
    firstCopy.reset();
    EXPECT_FALSE(QFileInfo::exists(firstList));
    EXPECT_EQ(readInAnotherProcess(folder), QStringList{fonts.second});
}

TEST(OperationsTemporaryLoads, ACrashedCopysListIsIgnoredAndRemoved)
{
    const TwoFonts fonts;
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("crashed"));
    // What a copy that died leaves: a list and a lock file nobody holds.
    writeFile(folder + QStringLiteral("/4242-abcdef.lock"), QByteArray());
    writeFile(folder + QStringLiteral("/4242-abcdef.fonts"), encodePath(fonts.first) + '\0');
    SessionFontPublisher running(folder);
    ASSERT_TRUE(running.publish({fonts.second}));

    EXPECT_EQ(readInAnotherProcess(folder), QStringList{fonts.second});
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/4242-abcdef.fonts")));
    EXPECT_FALSE(QFileInfo::exists(folder + QStringLiteral("/4242-abcdef.lock")));
    EXPECT_TRUE(QFileInfo::exists(running.listFile()));
}

TEST(OperationsTemporaryLoads, ThePublicationFolderIsTheRuntimeFolderElseTheCacheFolder)
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray cache = qgetenv("XDG_CACHE_HOME");
    EXPECT_EQ(fontPublicationFolder(), decodePath(runtime) + QStringLiteral("/typoscope"));
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(fontPublicationFolder(), decodePath(cache) + QStringLiteral("/typoscope"));
    qputenv("XDG_RUNTIME_DIR", "relative/ignored");
    qunsetenv("XDG_CACHE_HOME");
    EXPECT_EQ(fontPublicationFolder(), QDir::homePath() + QStringLiteral("/.cache/typoscope"));
    qputenv("XDG_RUNTIME_DIR", runtime);
    qputenv("XDG_CACHE_HOME", cache);
}

// Through the platform: the broadcast publishes in the session's folder, and
// the platform's end removes what it published.
TEST(OperationsTemporaryLoads, ThePlatformsBroadcastPublishesInTheSessionFolderUntilItEnds)
{
    const TwoFonts fonts;
    auto platform = std::make_unique<LinuxPlatform>();
    platform->broadcastFontChange({fonts.second});
    EXPECT_TRUE(readInAnotherProcess(fontPublicationFolder()).contains(fonts.second));
    platform.reset();
    EXPECT_FALSE(readInAnotherProcess(fontPublicationFolder()).contains(fonts.second));
}

TEST(OperationsTemporaryLoads, EachBroadcastIsAnnouncedOnTheSessionBus)
{
    if (privateSessionBusAddress().isEmpty())
        GTEST_SKIP() << "no dbus-daemon";
    QDBusConnection listening = QDBusConnection::connectToBus(privateSessionBusAddress(), QStringLiteral("listener"));
    FontChangeListener listener;
    ASSERT_TRUE(listening.connect(QString(), kFontChangeObjectPath, kFontChangeInterface, kFontChangeSignal, &listener,
                                  SLOT(fontChange())));
    const TwoFonts fonts;
    {
        LinuxPlatform platform;
        platform.broadcastFontChange({fonts.first});
        platform.broadcastFontChange({});
        EXPECT_TRUE(QTest::qWaitFor([&] { return listener.received == 2; }, 10000));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("listener"));
}

#include "OperationsTemporaryLoadsTest.moc"
