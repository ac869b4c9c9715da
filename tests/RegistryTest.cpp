// The registry on Linux: the program's per-user key and the system font key,
// on the private XDG folders of the test environment.

#include "platform/linux/LinuxFontServices.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/LinuxRegistry.h"
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <gtest/gtest.h>

using namespace typoscope;
using test::TestEnvironment;

namespace {

// A registry over a configuration folder of its own; a second one over the
// same folder plays the next run of the program.
class RegistryOnDisk : public ::testing::Test {
protected:
    // Builds a new registry over the same configuration folder, Fonts folder and font services to
    // play a restart. When the result is used inline, it is destroyed at the end of that
    // expression.
    std::unique_ptr<LinuxRegistry> nextRun()
    {
        return std::make_unique<LinuxRegistry>(m_appData, TestEnvironment::instance().fontsFolder, m_fonts);
    }
    // The false flag opens the key without creating it. The path defaults to the NT fonts key.
    std::unique_ptr<RegistryKey> fontsKey(LinuxRegistry &registry, const QString &path = kNtFontsKeyPath)
    {
        return registry.openKey(RegistryRoot::LocalMachine, path, false);
    }
    // A file that cannot be opened reads as an empty byte array.
    static QByteArray readAll(const QString &path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // Parent folders are made first. The result is true only when every byte was written.
    static bool writeAll(const QString &path, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
    }

    // A value is listed while its file is there: makes a file in the Fonts
    // folder (or at a full path) for the length of the test.
    QString present(const QString &data)
    {
        // A name that is not absolute goes into the Fonts folder. For "fixture.ttf" the file is
        // made at <fonts>/fixture.ttf and "fixture.ttf" is returned, the same string the test then
        // stores as value data.
        const QString path = data.startsWith(QLatin1Char('/'))
                                 ? data
                                 : TestEnvironment::instance().fontsFolder + QLatin1Char('/') + data;
        writeAll(path, QByteArrayLiteral("not a font"));
        m_madeFiles.append(path);
        return data;
    }
    // The Fonts folder is shared through TestEnvironment, so files left behind would show up as
    // listed values in later tests.
    ~RegistryOnDisk() override
    {
        for (const QString &path : std::as_const(m_madeFiles))
            QFile::remove(path);
    }

    QStringList m_madeFiles;
    // m_registry takes m_appData and m_fonts, so these fields must stay declared in this order
    // above it.
    QString m_appData = TestEnvironment::makeFolder(QStringLiteral("config"));
    LinuxFontServices m_fonts{TestEnvironment::instance().fontsFolder};
    LinuxRegistry m_registry{m_appData, TestEnvironment::instance().fontsFolder, m_fonts};
};

using RegistryProgramKey = RegistryOnDisk;
using RegistryFontsKey = RegistryOnDisk;

TEST_F(RegistryProgramKey, IsCreatedByTheFirstOpenAndKeepsSampletextForTheNextRun)
{
    // Opening without create finds nothing before the first open that creates the key.
    EXPECT_FALSE(m_registry.openKey(RegistryRoot::CurrentUser, kProgramKeyPath, false));
    auto key = m_registry.openKey(RegistryRoot::CurrentUser, kProgramKeyPath, true);
    ASSERT_TRUE(key);
    // The creating open makes the file even before any value is written.
    EXPECT_TRUE(QFileInfo::exists(m_registry.programKeyFile()));
    EXPECT_EQ(key->readString(u"Sampletext"_qs), std::nullopt);
    key.reset();

    // The key stays after a run that wrote nothing.
    EXPECT_TRUE(nextRun()->openKey(RegistryRoot::CurrentUser, kProgramKeyPath, false));

    // The text mixes quotes, a newline, backslashes, ';', '=', brackets, '@', '%' and non-ASCII
    // letters, all of which must survive the stored file.
    const QString text = u"Zwölf Boxkämpfer, \"jagen\"\n\\Viktor; = [quer] @über 100 % Sylt"_qs;
    key = m_registry.openKey(RegistryRoot::CurrentUser, kProgramKeyPath, true);
    ASSERT_TRUE(key->writeString(u"Sampletext"_qs, text));
    // The key is flushed before it is dropped, so the next run reads the value from disk.
    EXPECT_TRUE(key->flush());
    key.reset();

    auto again = nextRun()->openKey(RegistryRoot::CurrentUser, kProgramKeyPath, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->readString(u"Sampletext"_qs), text);
    // Value names are matched regardless of letter case.
    EXPECT_EQ(again->readString(u"SAMPLETEXT"_qs), text);
    EXPECT_EQ(again->valueNames(), QStringList{u"Sampletext"_qs});
    // An overwrite under another spelling keeps the one value.
    ASSERT_TRUE(again->writeString(u"sampleTEXT"_qs, u"short"_qs));
    EXPECT_EQ(again->valueNames(), QStringList{u"Sampletext"_qs});
    EXPECT_EQ(again->readString(u"Sampletext"_qs), u"short"_qs);
}

TEST_F(RegistryProgramKey, LivesWhereQSettingsKeepsTheUsersKorvantaTyposcope3)
{
    LinuxPlatform platform;
    auto key = platform.registry().openKey(RegistryRoot::CurrentUser, kProgramKeyPath, true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->writeString(u"Sampletext"_qs, u"Typoscope by Korvanta"_qs));
    // QSettings in user scope, with the same organization and application names, opens the file
    // the registry wrote under the test's configuration home.
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, u"Korvanta"_qs, u"Typoscope3"_qs);
    EXPECT_TRUE(settings.fileName().startsWith(TestEnvironment::instance().configHome + u"/Korvanta/"_qs));
    EXPECT_EQ(settings.value(u"Sampletext"_qs).toString(), u"Typoscope by Korvanta"_qs);
}

TEST_F(RegistryProgramKey, ValueThatIsNotTextReadsAsMissing)
{
    auto key = m_registry.openKey(RegistryRoot::CurrentUser, kProgramKeyPath, true);
    ASSERT_TRUE(key);
    {
        QSettings settings(m_registry.programKeyFile(), QSettings::NativeFormat);
        // A byte array and an int are written past the key, which is still open. The key reads the
        // text value as missing but still lists its name.
        settings.setValue(u"Sampletext"_qs, QByteArray("\x01\x02\xff", 3));
        settings.setValue(u"Count"_qs, 12);
    }
    EXPECT_EQ(key->readString(u"Sampletext"_qs), std::nullopt);
    EXPECT_TRUE(key->valueNames().contains(u"Sampletext"_qs));
}

TEST_F(RegistryProgramKey, OnlyTheKnownKeysOpen)
{
    // None of these opens succeeds even with create set, and no file is left behind, as the later
    // check shows.
    EXPECT_FALSE(m_registry.openKey(RegistryRoot::CurrentUser, u"\\Software\\Korvanta\\Other\\"_qs, true));
    EXPECT_FALSE(m_registry.openKey(RegistryRoot::LocalMachine, kProgramKeyPath, true));
    EXPECT_FALSE(m_registry.openKey(RegistryRoot::LocalMachine, u"Software\\Microsoft"_qs, true));
    EXPECT_FALSE(QFileInfo::exists(m_registry.programKeyFile()));
    // The registry ignores letter case and stray backslashes in key paths.
    EXPECT_TRUE(m_registry.openKey(RegistryRoot::CurrentUser, u"software\\KORVANTA\\typoscope3"_qs, true));
    EXPECT_TRUE(fontsKey(m_registry, u"\\SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts\\"_qs));
}

TEST_F(RegistryFontsKey, AlwaysOpensAndEnumeratesWrittenValuesInTheNextRun)
{
    auto key = fontsKey(m_registry);
    ASSERT_TRUE(key);
    // The store may already hold values from the shared Fonts folder, so later expectations are
    // built on top of this list.
    const QStringList before = key->valueNames();
    EXPECT_EQ(key->valueNames(), before) << "the order is stable while nothing changes";

    // The data here is a full path in another folder. present returns it unchanged.
    const QString second = present(TestEnvironment::makeFolder(u"media"_qs) + u"/second.ttf"_qs);
    ASSERT_TRUE(key->writeString(u"Fixture Face (TrueType)"_qs, present(u"fixture.ttf"_qs)));
    ASSERT_TRUE(key->writeString(u"Second Face (TrueType)"_qs, second));
    EXPECT_TRUE(key->flush());
    // New values are appended after the existing ones, in the order they were written.
    const QStringList expected = before + QStringList{u"Fixture Face (TrueType)"_qs, u"Second Face (TrueType)"_qs};
    EXPECT_EQ(key->valueNames(), expected);
    key.reset();

    auto run = nextRun();
    // The NT and 9x fonts key paths both show the same values.
    for (const QString &path : {kNtFontsKeyPath, k9xFontsKeyPath}) {
        auto again = fontsKey(*run, path);
        ASSERT_TRUE(again);
        EXPECT_EQ(again->valueNames(), expected);
        EXPECT_EQ(again->readString(u"fixture face (truetype)"_qs), u"fixture.ttf"_qs);
        EXPECT_EQ(again->readString(u"Second Face (TrueType)"_qs), second);
    }
    // No temporary file is left beside the store.
    const QStringList stored = QDir(QFileInfo(m_registry.fontValueStoreFile()).path()).entryList(QDir::Files);
    EXPECT_EQ(stored, QStringList{u"InstalledFonts.txt"_qs});
}

TEST_F(RegistryFontsKey, OverwriteKeepsOneValueUnderItsFirstSpellingSeenByEveryOpenKey)
{
    auto key = fontsKey(m_registry);
    auto otherKey = fontsKey(m_registry);
    // other.ttf must exist so that the value is still listed once its data points to it.
    present(u"other.ttf"_qs);
    ASSERT_TRUE(key->writeString(u"Fixture Face (TrueType)"_qs, present(u"fixture.ttf"_qs)));
    EXPECT_EQ(otherKey->readString(u"Fixture Face (TrueType)"_qs), u"fixture.ttf"_qs);
    const QStringList names = key->valueNames();
    // The upper-case spelling overwrites the same value. otherKey sees the new data without being
    // reopened, and so does a new run.
    ASSERT_TRUE(key->writeString(u"FIXTURE FACE (TRUETYPE)"_qs, u"other.ttf"_qs));
    EXPECT_EQ(key->valueNames(), names);
    EXPECT_EQ(otherKey->readString(u"Fixture Face (TrueType)"_qs), u"other.ttf"_qs);
    EXPECT_EQ(fontsKey(*nextRun())->readString(u"Fixture Face (TrueType)"_qs), u"other.ttf"_qs);
}

TEST_F(RegistryFontsKey, AnyTextSurvivesTheStoreAndReadsUpToItsFirstNul)
{
    struct Case {
        QString name;
        QString data;
        QString readBack;
    };
    // A value with empty data gets no file made for it, yet it must still be listed. Data with a
    // NUL reads back only up to the NUL.
    const Case cases[] = {
        {u"Tab\tand\nbreak (TrueType)"_qs, u"a\tb\r\nc.ttf"_qs, u"a\tb\r\nc.ttf"_qs},
        {u"Back\\slash\\t (TrueType)"_qs, u"C:\\Fonts\\x.ttf\\n"_qs, u"C:\\Fonts\\x.ttf\\n"_qs},
        {u"Ünïcödé 字体 \U0001F600 (TrueType)"_qs, u"字体.ttf"_qs, u"字体.ttf"_qs},
        {u"# Looks like a comment"_qs, u""_qs, u""_qs},
        {u"Nul (TrueType)"_qs, QStringLiteral("before.ttf") + QChar(0) + u"after"_qs, u"before.ttf"_qs},
    };
    auto key = fontsKey(m_registry);
    for (const Case &c : cases) {
        if (!c.readBack.isEmpty())
            present(c.readBack);
        // The values are read back by a new run, so each one must survive the store file on disk.
        ASSERT_TRUE(key->writeString(c.name, c.data)) << c.name.toStdString();
    }
    auto again = fontsKey(*nextRun());
    const QStringList names = again->valueNames();
    for (const Case &c : cases) {
        EXPECT_TRUE(names.contains(c.name)) << c.name.toStdString();
        EXPECT_EQ(again->readString(c.name), c.readBack) << c.name.toStdString();
    }
}

TEST_F(RegistryFontsKey, DamagedStoreLinesAreKeptAndDataThatIsNotTextReadsAsMissing)
{
    // Each store line is a name, a tab and the data. These lines add a second spelling of one
    // name, data bytes that are not UTF-8, an unknown backslash escape, a line without a tab, a
    // name that is not UTF-8, a blank line and a '#' line.
    const QByteArray damaged = QByteArrayLiteral("Good (TrueType)\tgood.ttf\n"
                                                 "Twice (TrueType)\tfirst.ttf\n"
                                                 "TWICE (TrueType)\tsecond.ttf\n"
                                                 "Bad Bytes (TrueType)\tbad\xff\xfe.ttf\n"
                                                 "Bad Escape (TrueType)\tbad\\q.ttf\n"
                                                 "No Data (TrueType)\n"
                                                 "\xc3(\tbroken name.ttf\n"
                                                 "\n"
                                                 "# a note\n");
    ASSERT_TRUE(writeAll(m_registry.fontValueStoreFile(), damaged));
    // third.ttf and new.ttf are for the writes further down. No second.ttf is made.
    for (const QString &file : {u"good.ttf"_qs, u"first.ttf"_qs, u"third.ttf"_qs, u"new.ttf"_qs})
        present(file);
    auto key = fontsKey(m_registry);
    const QStringList names = key->valueNames();
    for (const QString &name :
         {u"Good (TrueType)"_qs, u"Bad Bytes (TrueType)"_qs, u"Bad Escape (TrueType)"_qs, u"No Data (TrueType)"_qs})
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    // The '#' line is not read as a value.
    EXPECT_FALSE(names.contains(u"# a note"_qs));
    EXPECT_EQ(key->readString(u"Good (TrueType)"_qs), u"good.ttf"_qs);
    EXPECT_EQ(key->readString(u"Bad Bytes (TrueType)"_qs), std::nullopt);
    EXPECT_EQ(key->readString(u"Bad Escape (TrueType)"_qs), std::nullopt);
    EXPECT_EQ(key->readString(u"No Data (TrueType)"_qs), std::nullopt);

    // Of the two lines that differ only in letter case, the first one wins.
    EXPECT_EQ(names.count(u"Twice (TrueType)"_qs), 1);
    EXPECT_EQ(key->readString(u"Twice (TrueType)"_qs), u"first.ttf"_qs);

    // A write rewrites the store but loses none of what it could not read.
    ASSERT_TRUE(key->writeString(u"twice (truetype)"_qs, u"third.ttf"_qs));
    EXPECT_EQ(key->readString(u"Twice (TrueType)"_qs), u"third.ttf"_qs);
    ASSERT_TRUE(key->writeString(u"New (TrueType)"_qs, u"new.ttf"_qs));
    const QByteArray after = readAll(m_registry.fontValueStoreFile());
    // Every line that could not be read, and the blank and '#' lines, must come back byte for byte
    // after two rewrites.
    for (const QByteArray &line : damaged.split('\n')) {
        if (!line.startsWith("Twice")) {
            EXPECT_TRUE(after.contains(line + '\n')) << line.toStdString();
        }
    }
    EXPECT_TRUE(after.contains("Twice (TrueType)\tthird.ttf\n"));
    EXPECT_TRUE(after.contains("New (TrueType)\tnew.ttf\n"));
}

TEST_F(RegistryFontsKey, AValueWhoseFileIsGoneIsNotListedUntilItIsThereAgain)
{
    auto key = fontsKey(m_registry);
    const QString file = present(u"deleted-by-hand.ttf"_qs);
    ASSERT_TRUE(key->writeString(u"Deleted By Hand (TrueType)"_qs, file));
    ASSERT_TRUE(key->writeString(u"Elsewhere (TrueType)"_qs, u"/nowhere/elsewhere.ttf"_qs));
    EXPECT_TRUE(key->valueNames().contains(u"Deleted By Hand (TrueType)"_qs));
    // The write succeeds, but a value whose file is missing is not listed.
    EXPECT_FALSE(key->valueNames().contains(u"Elsewhere (TrueType)"_qs));

    // Removing the file hides the value from a new run, both in the list and when read. Making the
    // file again brings the value back.
    QFile::remove(TestEnvironment::instance().fontsFolder + u"/deleted-by-hand.ttf"_qs);
    EXPECT_FALSE(fontsKey(*nextRun())->valueNames().contains(u"Deleted By Hand (TrueType)"_qs));
    EXPECT_EQ(fontsKey(*nextRun())->readString(u"Deleted By Hand (TrueType)"_qs), std::nullopt);
    present(file);
    EXPECT_TRUE(fontsKey(*nextRun())->valueNames().contains(u"Deleted By Hand (TrueType)"_qs));
}

TEST_F(RegistryFontsKey, WriteThatCannotBeStoredFailsAndChangesNothing)
{
    // A folder sits where the store file belongs, so the store cannot be rewritten. The failed
    // write leaves the list as it was, and a value with an empty name is refused.
    ASSERT_TRUE(QDir().mkpath(m_registry.fontValueStoreFile())); // a folder where the file belongs
    auto key = fontsKey(m_registry);
    const QStringList names = key->valueNames();
    EXPECT_FALSE(key->writeString(u"Lost (TrueType)"_qs, u"lost.ttf"_qs));
    EXPECT_EQ(key->valueNames(), names);
    EXPECT_FALSE(key->writeString(QString(), u"nameless.ttf"_qs));
}

} // namespace

TEST_F(RegistryOnDisk, StartRemovesOnlyOurOwnStaleTemporariesBesideBothStores)
{
    // Eleven minutes back counts as stale, while a temporary written just now does not. Only names
    // with the ".typoscope-" suffix are candidates for removal.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-11 * 60);
    const struct {
        QString path;
        bool old;
        bool removed;
    } files[] = {
        {m_registry.programKeyFile() + u".typoscope-Qw3rT7"_qs, true, true},
        {m_registry.programKeyFile() + u".typoscope-Qw3rT7.AbCdEf"_qs, true, true},
        {m_registry.programKeyFile() + u".typoscope-Yu1oP2"_qs, false, false},
        {m_registry.programKeyFile() + u".backup"_qs, true, false},
        {m_registry.fontValueStoreFile() + u".typoscope-As4dF5"_qs, true, true},
        {m_registry.fontValueStoreFile() + u".backup"_qs, true, false},
    };
    for (const auto &f : files) {
        ASSERT_TRUE(writeAll(f.path, "x"));
        QFile handle(f.path);
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        if (f.old)
            ASSERT_TRUE(handle.setFileTime(old, QFileDevice::FileModificationTime));
    }
    // Building a registry is enough to run the cleanup. The returned registry is dropped at once.
    nextRun();
    for (const auto &f : files)
        EXPECT_EQ(QFileInfo::exists(f.path), !f.removed) << f.path.toStdString();

    // A write of the program key leaves nothing but the key's file beside it.
    for (const auto &f : files)
        QFile::remove(f.path);
    auto key = m_registry.openKey(RegistryRoot::CurrentUser, kProgramKeyPath, true);
    ASSERT_TRUE(key);
    ASSERT_TRUE(key->writeString(u"Sampletext"_qs, u"Kept"_qs));
    EXPECT_EQ(key->readString(u"sampletext"_qs), u"Kept"_qs);
    // With the stale files gone, a write must leave only the key's own file in its folder, hidden
    // files included.
    EXPECT_EQ(QDir(QFileInfo(m_registry.programKeyFile()).path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{u"Typoscope3.conf"_qs});
}
