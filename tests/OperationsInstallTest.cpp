// The install end to end in the private test environment: the real Fonts
// folder, system font key, fontconfig and samples list, with the message
// boxes answered and the broadcasts recorded by the platform double.

#include "operations/PermanentInstall.h"
#include "platform/linux/LinuxFontServices.h"
#include "samples/FontEntryModel.h"
#include "samples/SampleRules.h"
#include "samples/SamplesList.h"
#include "sources/InstalledFontTable.h"
#include "support/MainFormHarness.h"
#include "support/RecordingPlatform.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// Empty when the file can't be opened, so two missing files compare equal.
QByteArray readBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class OperationsInstall : public ::testing::Test {
protected:
    OperationsInstall()
    {
        // The harness takes ownership; platform stays a raw pointer, valid only while harness
        // lives.
        auto owned = std::make_unique<RecordingPlatform>();
        platform = owned.get();
        harness = std::make_unique<MainFormHarness>(std::move(owned));
        // LinuxPlatform's own specialFolder is called, bypassing any override in the recording
        // double, so fonts stays the real Fonts folder even while a case sets
        // platform->fontsFolder.
        fonts = platform->LinuxPlatform::specialFolder(SpecialFolder::Fonts);
        source = TestEnvironment::makeFolder(QStringLiteral("to-install"));
    }
    ~OperationsInstall() override
    {
        // The harness and the platform it owns go first; platform must not be used after this
        // line.
        harness.reset();
        // What the tests installed leaves the shared Fonts folder; its values
        // are then no longer listed.
        for (const QString &name : QDir(fonts).entryList({QStringLiteral("install-*")}, QDir::Files))
            QFile::remove(fonts + QLatin1Char('/') + name);
        LinuxFontServices(fonts).rescanInstalledFonts();
    }

    // A fixture font with a family of its own; returns its path.
    QString fixture(const QString &fileName, const QString &family)
    {
        // A failed write fails the test, but the path is still returned.
        const QString path = source + QLatin1Char('/') + fileName;
        EXPECT_TRUE(writeFile(path, SfntBuilder().setFamily(family).build()));
        return path;
    }
    static QString unique(const char *stem)
    {
        // Shared by every test in the process, so each family name, such as Install Fixture 3, is
        // used once per run.
        static int counter = 0;
        return QStringLiteral("%1 %2").arg(QLatin1String(stem)).arg(++counter);
    }
    // Opens the source folder with the caret on row.
    void openWithCaret(int row)
    {
        // Opening the folder lists its files; the caret then picks the entry the install acts on.
        harness->openFolder(source);
        harness->form->fontbox->setCaretIndex(row);
    }
    void install(MessageAnswer answer = MessageAnswer::Yes)
    {
        // One answer, for the first message box the install shows.
        platform->answers = {answer};
        // Enablement is refreshed before the check, since it follows the caret only after
        // updateActions.
        harness->form->updateActions();
        ASSERT_TRUE(harness->form->acInstallfont->isEnabled());
        harness->form->acInstallfont->trigger();
    }
    std::optional<QString> registered(const QString &valueName)
    {
        // A missing key yields nullopt, the same as a missing value.
        auto key = platform->registry().openKey(RegistryRoot::LocalMachine, kNtFontsKeyPath, false);
        return key ? key->readString(valueName) : std::nullopt;
    }
    int rowOf(const QString &path) const
    {
        const FontEntryModel &entries = harness->form->fontbox->entries();
        for (int row = 0; row < entries.rowCount(); ++row) {
            if (entries.entry(row) == path)
                return row;
        }
        // -1 when the path is not listed.
        return -1;
    }
    // Pixels of a row's label in one of the install-state colours.
    int labelPixels(int row, const QColor &colour)
    {
        // The top 16 pixels of the row, where its label is painted, are counted in a fresh paint
        // of the list.
        const QRect rect = harness->rowRect(row);
        return countColour(harness->paintList(), QRect(rect.left(), rect.top(), rect.width(), 16), colour, 30);
    }

    RecordingPlatform *platform = nullptr;
    std::unique_ptr<MainFormHarness> harness;
    QString fonts;
    QString source;
};

} // namespace

TEST_F(OperationsInstall, TheCaretEntryIsInstalledShownAtOnceListedByFontconfigAndRefusedASecondTime)
{
    const QString family = unique("Install Fixture");
    fixture(QStringLiteral("install-a.ttf"), unique("Install Other"));
    const QString path = fixture(QStringLiteral("install-b.ttf"), family);
    fixture(QStringLiteral("install-c.ttf"), unique("Install Other"));
    // Row 1 is expected to hold install-b.ttf, between the other two fixtures.
    openWithCaret(1);
    harness->form->fontbox->selectAll(); // only the caret entry is installed
    // The caret is set again after selectAll, so the install acts on row 1.
    harness->form->fontbox->setCaretIndex(1);
    // Nothing is installed yet, so row 1 shows no Installed Already colour.
    ASSERT_EQ(labelPixels(1, colors::kInstalledAlready), 0);

    install();
    harness->form->fontbox->clearSelection(); // a selected label has the selection's colour
    // The value name in the system font key is the family plus (TrueType).
    const QString valueName = family + QStringLiteral(" (TrueType)");
    ASSERT_EQ(platform->messages.size(), 1);
    EXPECT_EQ(platform->messages[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(platform->messages[0].buttons, MessageButtons::YesCancel);
    EXPECT_EQ(platform->messages[0].text,
              QStringLiteral("Would you like to install ") + valueName + QStringLiteral(" in WINDOWS\\FONTS folder?"));
    const QString target = fonts + QStringLiteral("/install-b.ttf");
    // The copy keeps the file name and the exact bytes, and neither neighbour is copied.
    EXPECT_EQ(readBytes(target), readBytes(path));
    EXPECT_FALSE(QFile::exists(fonts + QStringLiteral("/install-a.ttf")));
    EXPECT_FALSE(QFile::exists(fonts + QStringLiteral("/install-c.ttf")));
    EXPECT_EQ(registered(valueName), QStringLiteral("install-b.ttf"));
    EXPECT_EQ(platform->broadcasts, QList<QStringList>{{target}}) << "the installed file is published";
    EXPECT_GT(platform->fonts().fontResourceDescription(target).size(), 0) << "and loaded";

    // At once, without a rescan: the source entry turns "Installed Already".
    harness->paintList();
    // More than 20 pixels in the colour count as a coloured label; the neighbours have none.
    EXPECT_GT(labelPixels(1, colors::kInstalledAlready), 20);
    EXPECT_EQ(labelPixels(0, colors::kInstalledAlready), 0);
    EXPECT_EQ(labelPixels(2, colors::kInstalledAlready), 0);
    // Saves a picture of the list for inspection.
    harness->saveShot(harness->paintList(), QStringLiteral("install-source-after"));

    // A process started afterwards sees it through the same configuration.
    QProcess fcList;
    // fc-list prints one file path per line; it is given 30 seconds to finish.
    fcList.start(QStringLiteral("fc-list"), {QStringLiteral("--format=%{file}\\n")});
    ASSERT_TRUE(fcList.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(fcList.readAllStandardOutput()).split(QLatin1Char('\n')).contains(target));

    // In the Fonts folder the file itself shows "Installed(System)".
    harness->openFolder(fonts);
    const int row = rowOf(target);
    ASSERT_GE(row, 0);
    EXPECT_GT(labelPixels(row, colors::kInstalledSystemInFonts), 20);

    // A second install at the source is refused and changes nothing.
    harness->openFolder(source);
    harness->form->fontbox->setCaretIndex(1);
    // Cleared so only the second install's message and broadcasts are counted.
    platform->messages.clear();
    platform->broadcasts.clear();
    install();
    ASSERT_EQ(platform->messages.size(), 1);
    EXPECT_EQ(platform->messages[0].kind, MessageKind::Information);
    EXPECT_EQ(platform->messages[0].text, QStringLiteral("This or similar font is already installed!"));
    EXPECT_TRUE(platform->broadcasts.isEmpty());
}

// Every way the install stops before its end leaves the Fonts folder, the
// system font key and the loaded fonts as they were.
TEST_F(OperationsInstall, CancelFailedCopyAndUnopenableKeyChangeNothing)
{
    enum Way { Cancel, FailingCopy, FontsFolderUnderAFile, KeyDoesNotOpen };
    struct Case {
        const char *name;
        Way way;
        QString messagePart; // of the error shown; empty: no error
    };
    const Case cases[] = {
        {"Cancel", Cancel, {}},
        {"a copy that fails", FailingCopy, QStringLiteral("No space left on device")},
        {"a Fonts folder that cannot exist", FontsFolderUnderAFile, QStringLiteral("Not a directory")},
        {"a key that does not open", KeyDoesNotOpen, QStringLiteral("Nothing was installed.")},
    };
    QStringList families, paths;
    // Each case gets its own fixture and family, so no case sees what an earlier one left.
    for (int n = 1; n <= int(std::size(cases)); ++n) {
        families.append(unique("Install Stop"));
        paths.append(fixture(QStringLiteral("install-stop-%1.ttf").arg(n), families.last()));
    }
    harness->openFolder(source);
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString family = families[n];
        const QString path = paths[n++];
        // A regular file at blocker makes blocker/fonts impossible as a folder, which gives the
        // Not a directory error.
        const QString blocker = TestEnvironment::makeFolder(QStringLiteral("blocker")) + QStringLiteral("/file");
        writeFile(blocker, "a regular file");
        // Only the case's own fault is switched on for this install.
        platform->failCopies = c.way == FailingCopy;
        platform->fontsFolder = c.way == FontsFolderUnderAFile ? blocker + QStringLiteral("/fonts") : QString();
        platform->refuseFontsKey = c.way == KeyDoesNotOpen;
        harness->form->fontbox->setCaretIndex(rowOf(path));
        // Loaded fonts and the Fonts folder listing are taken before, to compare after.
        const int loaded = platform->fonts().loadedResourceCount();
        const QStringList fontsBefore = QDir(fonts).entryList(QDir::Files);
        platform->messages.clear();

        install(c.way == Cancel ? MessageAnswer::Cancel : MessageAnswer::Yes);
        // Faults are switched off straight after, so the next case and the teardown run normally.
        platform->refuseFontsKey = false;
        platform->fontsFolder.clear();
        platform->failCopies = false;

        EXPECT_EQ(QDir(fonts).entryList(QDir::Files), fontsBefore);
        EXPECT_EQ(registered(family + QStringLiteral(" (TrueType)")), std::nullopt);
        EXPECT_EQ(platform->fonts().loadedResourceCount(), loaded);
        EXPECT_TRUE(platform->broadcasts.isEmpty());
        if (c.messagePart.isEmpty()) {
            EXPECT_EQ(platform->messages.size(), 1); // the question alone
        } else {
            ASSERT_EQ(platform->messages.size(), 2);
            EXPECT_EQ(platform->messages[1].kind, MessageKind::Error);
            EXPECT_TRUE(platform->messages[1].text.contains(c.messagePart)) << platform->messages[1].text.toStdString();
            // The key error's text holds no path; the other errors name the font file.
            if (c.way != KeyDoesNotOpen) {
                EXPECT_TRUE(platform->messages[1].text.contains(path)) << platform->messages[1].text.toStdString();
            }
        }
    }
}

TEST_F(OperationsInstall, ASameNamedFileInTheFontsFolderIsRegisteredOnlyWhenItHoldsTheSameBytes)
{
    // Placed after the table was read, as a copy made by hand meanwhile.
    const QString different = fixture(QStringLiteral("install-clash.ttf"), unique("Install Clash New"));
    // An older font under the name the new fixture will be copied to, with different bytes.
    writeFile(fonts + QStringLiteral("/install-clash.ttf"),
              SfntBuilder().setFamily(unique("Install Clash Old")).build());
    const QByteArray old = readBytes(fonts + QStringLiteral("/install-clash.ttf"));
    const QString sameFamily = unique("Install Same");
    const QString same = fixture(QStringLiteral("install-same.ttf"), sameFamily);
    // A byte-identical copy under the name of the second fixture.
    QFile::copy(same, fonts + QStringLiteral("/install-same.ttf"));
    harness->openFolder(source);

    harness->form->fontbox->setCaretIndex(rowOf(different));
    install();
    // Different bytes: an error names both files, and the old file keeps its bytes.
    ASSERT_EQ(platform->messages.size(), 2);
    EXPECT_EQ(platform->messages[1].kind, MessageKind::Error);
    EXPECT_TRUE(platform->messages[1].text.contains(different));
    EXPECT_TRUE(platform->messages[1].text.contains(fonts + QStringLiteral("/install-clash.ttf")));
    EXPECT_EQ(readBytes(fonts + QStringLiteral("/install-clash.ttf")), old);
    EXPECT_TRUE(platform->broadcasts.isEmpty());

    platform->messages.clear();
    harness->form->fontbox->setCaretIndex(rowOf(same));
    // Same bytes: the existing file is registered and published, with only the question shown.
    install();
    EXPECT_EQ(platform->messages.size(), 1);
    EXPECT_EQ(registered(sameFamily + QStringLiteral(" (TrueType)")), QStringLiteral("install-same.ttf"));
    EXPECT_EQ(platform->broadcasts, QList<QStringList>{{fonts + QStringLiteral("/install-same.ttf")}});
}

TEST_F(OperationsInstall, AFileWithoutAFamilyNameIsOfferedUnderItsFullNameElseItsFileName)
{
    const QString fullOnly = source + QStringLiteral("/install-full-only.ttf");
    writeFile(fullOnly, SfntBuilder().setFamily({}).setFullName(QStringLiteral("Install Full Only")).build());
    const QString nameless = source + QStringLiteral("/install-nameless.ttf");
    writeFile(nameless, SfntBuilder().setFamily({}).setFullName({}).build());
    harness->openFolder(source);
    // Without a family the full name is offered; without both, the file name without its
    // extension.
    for (const auto &[path, valueName] : {std::pair{fullOnly, QStringLiteral("Install Full Only (TrueType)")},
                                          std::pair{nameless, QStringLiteral("install-nameless (TrueType)")}}) {
        platform->messages.clear();
        harness->form->fontbox->setCaretIndex(rowOf(path));
        install(MessageAnswer::Cancel);
        ASSERT_EQ(platform->messages.size(), 1);
        EXPECT_EQ(platform->messages[0].text, installQuestion(valueName));
    }
}

TEST_F(OperationsInstall, OnlyATtfCaretEntryOfAnyCaseEnablesTheCommand)
{
    struct Case {
        const char *entry;
        bool enabled;
    };
    // Only a .ttf extension on the entry's own file, in any case, enables the command; a folder
    // named f.ttf, a bare ttf and an empty entry don't.
    const Case cases[] = {{"/f/a.ttf", true},  {"/f/A.TTF", true},  {"/f/a.Ttf", true},  {"/f/a.otf", false},
                          {"/f/a.ttc", false}, {"/f/a.pfm", false}, {"/f/a.fon", false}, {"/f/ttf", false},
                          {"/f.ttf/a", false}, {"", false}};
    for (const Case &c : cases)
        EXPECT_EQ(installFontEnabled(1, QString::fromUtf8(c.entry)), c.enabled) << c.entry;
    // With 0 as the first argument even a .ttf entry is refused.
    EXPECT_FALSE(installFontEnabled(0, QStringLiteral("/f/a.ttf")));

    // In the window, with the caret moving over the entries.
    fixture(QStringLiteral("install-lower.ttf"), unique("Install Lower"));
    writeFile(source + QStringLiteral("/other.otf"), SfntBuilder().setFamily(unique("Install Otf")).build());
    harness->openFolder(source);
    // updateActions follows each caret move before the action is checked.
    harness->form->fontbox->setCaretIndex(rowOf(source + QStringLiteral("/install-lower.ttf")));
    harness->form->updateActions();
    EXPECT_TRUE(harness->form->acInstallfont->isEnabled());
    harness->form->fontbox->setCaretIndex(rowOf(source + QStringLiteral("/other.otf")));
    harness->form->updateActions();
    EXPECT_FALSE(harness->form->acInstallfont->isEnabled());
}

TEST_F(OperationsInstall, TheElevationGateOnlyWhereTheSystemAsksForIt)
{
    fixture(QStringLiteral("install-gate.ttf"), unique("Install Gate"));
    openWithCaret(0);
    // Unelevated, the install beeps once and shows only the run-as-administrator text.
    platform->elevated = false;
    install();
    EXPECT_EQ(platform->beeps, 1);
    ASSERT_EQ(platform->messages.size(), 1);
    EXPECT_EQ(platform->messages[0].text, kRunAsAdministratorText);

    platform->messages.clear();
    // With this version record the same unelevated platform goes straight to the confirmation,
    // with no further beep.
    platform->version = OsVersionRecord{2, 5, 1};
    install(MessageAnswer::Cancel);
    EXPECT_EQ(platform->beeps, 1);
    ASSERT_EQ(platform->messages.size(), 1);
    EXPECT_EQ(platform->messages[0].kind, MessageKind::Confirmation);
}

TEST(OperationsMessages, FontAndFileNamesInAMessageBoxAreShownAsPlainText)
{
    LinuxPlatform platform;
    const QString text = QStringLiteral("Would you like to install <b>Bold</b> & <i>Co</i> (TrueType)?");
    QString shown;
    // Runs once the modal box's event loop is up: checks the format, reads the label and clicks
    // Cancel so that messageBox returns.
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        // A failed assertion here ends only the lambda, not the test.
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
            shown = label->text();
        box->button(QMessageBox::Cancel)->click();
    });
    EXPECT_EQ(platform.messageBox(nullptr, MessageKind::Confirmation, MessageButtons::YesCancel,
                                  QStringLiteral("Typoscope"), text),
              MessageAnswer::Cancel);
    // Tags and the ampersand show literally, not as markup.
    EXPECT_EQ(shown, text);
}
