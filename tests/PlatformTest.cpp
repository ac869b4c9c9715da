/*
 * Tests for LinuxPlatform and the helpers around it: special folders, joining paths, the private
 * temporary folder made once per run, how names that look like markup are shown, and the codec
 * that turns any path bytes into a QString and back. Folders come from the shared TestEnvironment.
 * ScopedEnv swaps an environment variable only for the scope it lives in, and it is set up before
 * the LinuxPlatform that should see the value is built. Platforms are built in inner blocks, so
 * their destructors run before the checks on what was cleaned up.
 */
#include "platform/CaseFold.h"
#include "platform/PathCodec.h"
#include "platform/Paths.h"
#include "platform/linux/LinuxPlatform.h"
#include "platform/linux/PropertiesDialog.h"
#include "samples/FaceResolution.h"
#include "samples/SampleRules.h"
#include "sources/FolderScan.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

using namespace typoscope;
using namespace typoscope::test;

TEST(PlatformFolders, FontsFolderIsThePrivateUserFontFolderAndExists)
{
    LinuxPlatform platform;
    EXPECT_EQ(platform.specialFolder(SpecialFolder::Fonts), test::TestEnvironment::instance().fontsFolder);
    EXPECT_TRUE(platform.directoryExists(platform.specialFolder(SpecialFolder::Fonts)));
}

TEST(PlatformPaths, JoinKeepsOneSeparatorAlsoAtTheRoot)
{
    // At the root the result has a single slash, not "//x.otf". A folder with an empty name still
    // gets the separator added, as the third check shows.
    EXPECT_EQ(joinPath(QStringLiteral("/"), QStringLiteral("x.otf")), QStringLiteral("/x.otf"));
    EXPECT_EQ(joinPath(QStringLiteral("/srv/Fonts"), QStringLiteral("Arial.TTF")),
              QStringLiteral("/srv/Fonts/Arial.TTF"));
    EXPECT_EQ(joinPath(QStringLiteral("/srv/Fonts"), QString()), QStringLiteral("/srv/Fonts/"));
    EXPECT_EQ(joinPath(QString(), QStringLiteral("~TEMP.FOT")), QString()); // no folder, no path
}

namespace {

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
public:
    // The old value is read before qputenv. A null from std::getenv leaves m_old empty, so the
    // destructor can tell an unset variable apart from one set to an empty value.
    ScopedEnv(const char *name, const QByteArray &value) : m_name(name)
    {
        if (const char *old = std::getenv(name))
            m_old = QByteArray(old);
        qputenv(name, value);
    }
    ~ScopedEnv()
    {
        // An empty m_old means the variable was unset before, so it is unset again rather than set
        // to an empty string.
        if (m_old)
            qputenv(m_name, *m_old);
        else
            qunsetenv(m_name);
    }

private:
    const char *m_name;
    std::optional<QByteArray> m_old;
};

// A folder of the user's with a file and a subfolder in it.
QString userFolderWithFiles()
{
    // The folder plays the user's $TMPDIR. A file and a nested file go into it so that
    // expectUserFilesKept can later prove that the exit cleanup removed nothing outside its own
    // folder.
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("user-tmp"));
    EXPECT_TRUE(writeFile(folder + QStringLiteral("/notes.txt"), "the user's notes"));
    EXPECT_TRUE(QDir().mkpath(folder + QStringLiteral("/project")));
    EXPECT_TRUE(writeFile(folder + QStringLiteral("/project/draft.txt"), "draft"));
    return folder;
}

void expectUserFilesKept(const QString &folder)
{
    QFile notes(folder + QStringLiteral("/notes.txt"));
    // This is an ASSERT so the content check is skipped when the file is gone. The folder is added
    // to the failure message.
    ASSERT_TRUE(notes.open(QIODevice::ReadOnly)) << folder.toStdString();
    EXPECT_EQ(notes.readAll(), QByteArray("the user's notes"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("/project/draft.txt")));
}

// A regular file: mkdtemp fails in it and below it, also for root.
QString regularFile()
{
    // The path names a regular file. The "FILE" parameter is replaced by it, and "FILE/below" then
    // names a path under a file.
    const QString path = TestEnvironment::makeFolder(QStringLiteral("plain")) + QStringLiteral("/file");
    EXPECT_TRUE(writeFile(path, "x"));
    return path;
}

} // namespace

// $XDG_RUNTIME_DIR where no folder can be made: the private folder goes into
// $TMPDIR, and at exit only it is removed, never $TMPDIR with the user's files.
class PlatformTemporaryFolder : public ::testing::TestWithParam<const char *> {};

TEST_P(PlatformTemporaryFolder, ExitRemovesOnlyTheFolderThisRunMade)
{
    // The "FILE" placeholder becomes a fresh regular file, so "FILE/below" turns into "<plain
    // folder>/file/below". The other values are a folder the test cannot write to, a relative path
    // and the empty string.
    const QString runtime = QString::fromLatin1(GetParam()).replace(QStringLiteral("FILE"), regularFile());
    const QString userTmp = userFolderWithFiles();
    // Both variables are set before LinuxPlatform is built. Their old values come back in reverse
    // order when the test ends.
    ScopedEnv xdg("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
    ScopedEnv tmpdir("TMPDIR", QFile::encodeName(userTmp));
    QString made;
    {
        // The inner block makes the platform's destructor run before the checks below that the
        // folder is gone.
        LinuxPlatform platform;
        made = platform.specialFolder(SpecialFolder::Temporary);
        EXPECT_EQ(QFileInfo(made).path(), userTmp);
        EXPECT_TRUE(QFileInfo(made).fileName().startsWith(QStringLiteral("typoscope-")));
        // The mask keeps Qt's owner, group and other bits and drops the User bits, which depend on
        // who runs the test. The check therefore asks for owner read, write and execute, with no
        // access at all for group and other.
        const QFile::Permissions ownerGroupOther(0x7077);
        EXPECT_EQ(QFileInfo(made).permissions() & ownerGroupOther,
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(platform.specialFolder(SpecialFolder::Temporary), made); // one folder per run
        // A file is left inside so that the cleanup must remove a folder that is not empty.
        EXPECT_TRUE(writeFile(made + QStringLiteral("/~TEMP.FOT"), "ours"));
    }
    // Once the platform is destroyed its own folder is gone, while $TMPDIR and the user's files
    // are still there.
    EXPECT_FALSE(QFileInfo::exists(made));
    EXPECT_TRUE(QFileInfo(userTmp).isDir());
    expectUserFilesKept(userTmp);
}

INSTANTIATE_TEST_SUITE_P(UnusableRuntimeFolder, PlatformTemporaryFolder,
                         ::testing::Values("/proc/1", "FILE", "FILE/below", "relative/runtime", ""));

// With nowhere to make a private folder the temporary folder is empty: what
// needs it fails on its own, writes nothing elsewhere, and the rest works.
TEST(PlatformTemporaryFolderNowhere, OperationsThatNeedItFailAndTheRestWorks)
{
    // The file makes the candidate folders unusable, and the last check shows it is never replaced
    // or removed.
    const QString file = regularFile();
    const QString font = TestEnvironment::makeFolder(QStringLiteral("nowhere")) + QStringLiteral("/Face.ttf");
    ASSERT_TRUE(writeFile(font, SfntBuilder().setFamily(QStringLiteral("Nowhere Sans")).build()));
    {
        // The platform is given three encoded paths, and no folder can be made in any of them: a
        // regular file, a path below it, and a relative path. Temporary therefore comes back
        // empty.
        LinuxPlatform platform({QFile::encodeName(file), QFile::encodeName(file + QStringLiteral("/below")),
                                QByteArrayLiteral("relative")});
        EXPECT_EQ(platform.specialFolder(SpecialFolder::Temporary), QString());
        // Reading a face name this way needs the temporary folder, so it fails with an empty name
        // instead of writing somewhere else.
        EXPECT_EQ(GetFaceNameFromFot(platform, font), QString());
        // joinPath with an empty folder yields an empty path, so no ~TEMP.FOT falls back to the
        // root or to the working directory.
        EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/~TEMP.FOT")));
        EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + QStringLiteral("/~TEMP.FOT")));

        // Everything that does not need the temporary folder still works. addFontResource reports
        // 1 for the single face in the file.
        EXPECT_TRUE(platform.directoryExists(platform.specialFolder(SpecialFolder::Fonts)));
        EXPECT_EQ(platform.fonts().addFontResource(font), 1);
        EXPECT_EQ(platform.fonts().fontResourceDescription(font), QStringLiteral("Nowhere Sans"));
        EXPECT_TRUE(platform.fonts().removeFontResource(font));
    }
    EXPECT_TRUE(QFileInfo(file).isFile());
}

namespace {

// The name holds HTML tags but no '/', so mkpath below makes exactly one folder with this name.
const QString kMarkupName = QStringLiteral("<h1>BIG<h1><font color=red>x");

// The text a user reads in a message box: its label's text and whether Qt
// shows it as written or as markup.
struct ShownText {
    QString text;
    Qt::TextFormat format = Qt::AutoText;
};

// The text label is found by the object name Qt gives it inside QMessageBox. When no label
// matches, the result is empty text with AutoText.
ShownText shownText(QMessageBox *box)
{
    ShownText shown;
    for (QLabel *label : box->findChildren<QLabel *>()) {
        if (label->objectName() == QLatin1String("qt_msgbox_label"))
            shown = {label->text(), label->textFormat()};
    }
    return shown;
}

} // namespace

// No file manager answers in the tests: our own properties dialog shows the
// folder's name as written, as do the program's message boxes.
TEST(PlatformNamesShown, ANameThatLooksLikeMarkupIsShownAsText)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("props")) + QLatin1Char('/') + kMarkupName;
    ASSERT_TRUE(QDir().mkpath(folder));
    LinuxPlatform platform;
    // shellExecute returns at once. The dialog only appears later, once no file manager has
    // answered, so the test waits for it.
    ASSERT_TRUE(platform.shellExecute(ShellVerb::Properties, folder, {}));
    // Shown once the session says no file manager answers.
    PropertiesDialog *properties = nullptr;
    // qWaitFor keeps processing events and polls for up to 10000 ms. The loop takes the last
    // visible PropertiesDialog among the top-level widgets.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            for (QWidget *widget : QApplication::topLevelWidgets()) {
                if (auto *dialog = qobject_cast<PropertiesDialog *>(widget); dialog && dialog->isVisible())
                    properties = dialog;
            }
            return properties != nullptr;
        },
        10000));
    ASSERT_TRUE(properties);
    ASSERT_FALSE(properties->rows().isEmpty());
    EXPECT_EQ(properties->rows().first(), qMakePair(QStringLiteral("Name:"), kMarkupName));
    bool nameShownAsText = false;
    // The flag takes the format of the last label that shows the name. It must be PlainText so
    // that Qt does not render the tags.
    for (QLabel *label : properties->findChildren<QLabel *>()) {
        if (label->text() == kMarkupName)
            nameShownAsText = label->textFormat() == Qt::PlainText;
    }
    EXPECT_TRUE(nameShownAsText);
    // The dialog is deleted here so that it is no longer among the top-level widgets during the
    // message box part.
    delete properties;

    ShownText asked;
    // messageBox blocks in a modal loop. The timer fires every 10 ms inside that loop, copies what
    // the box shows and rejects it, so the call returns. Ticks that come before the box is up find
    // no QMessageBox and do nothing.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
            asked = shownText(box);
            box->reject();
        }
    });
    answer.start(10);
    platform.messageBox(nullptr, MessageKind::Error, MessageButtons::Ok, QStringLiteral("Typoscope"),
                        QStringLiteral("Cannot read ") + kMarkupName);
    EXPECT_EQ(asked.format, Qt::PlainText);
    EXPECT_EQ(asked.text, QStringLiteral("Cannot read ") + kMarkupName);
}

namespace {

// Builds the string from raw UTF-16 units, so it can hold lone surrogates that a string literal
// cannot express.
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
    // Valid UTF-8 decodes as usual. Each byte that is not part of a valid sequence becomes U+DC00
    // plus that byte, so 0xE9 becomes U+DCE9. The encoded surrogate, the overlong form and the
    // value above U+10FFFF are invalid, so each of their bytes is escaped on its own. A real
    // U+FFFD keeps its three bytes and stays apart from the escapes.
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
        // Decoding and then encoding must give back exactly the original bytes.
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
    // cleanPath removes "/./" and "//" but leaves the escaped units alone, so the two invalid
    // bytes come back as they were.
    EXPECT_EQ(encodePath(QDir::cleanPath(path)), QByteArray("/srv/fonts/caf\xE9/ma\xFF.ttf"));
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // SkipEmptyParts drops the empty piece before the first slash and the one inside "//". That
    // leaves srv, ".", fonts, caf\xE9 and ma\xFF.ttf, which is five parts.
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(encodePath(parts[3]), QByteArray("caf\xE9"));
    // QString::toUpper() turns a lone surrogate into U+FFFD once it changes
    // anything, so paths are upper-cased only by our own ASCII and per-code-point rules.
    EXPECT_EQ(upperExtension(decodePath("x\xE9.p\xFF"
                                        "fm")),
              QStringLiteral(".P") + QChar(0xDCFF) + QStringLiteral("FM"));
    // The case-fold key leaves lower-case ASCII and the escaped byte as they are, so it encodes
    // back to the original bytes.
    EXPECT_EQ(encodePath(caseFoldKey(parts[4])), QByteArray("ma\xFF.ttf"));
    EXPECT_EQ(upperExtension(decodePath("x\xE9.pfm")), QStringLiteral(".PFM"));
    // With escaped bytes, a case-insensitive compare treats names as equal when only ASCII case
    // differs, and as different when an escaped byte differs.
    EXPECT_EQ(decodePath("CAF\xE9.PFB").compare(decodePath("caf\xE9.pfb"), Qt::CaseInsensitive), 0);
    EXPECT_NE(decodePath("caf\xE9.pfb").compare(decodePath("caf\xE8.pfb"), Qt::CaseInsensitive), 0);
    // entryParts splits at the last slash without cleaning the path, so the folder part keeps
    // "/./" and "//".
    const EntryParts entry = entryParts(path);
    EXPECT_EQ(encodePath(entry.dir), QByteArray("/srv/./fonts//caf\xE9"));
    EXPECT_EQ(encodePath(entry.name), QByteArray("ma\xFF.ttf"));
}
