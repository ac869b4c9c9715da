#include "platform/PathCodec.h"
#include "samples/ColorGrid.h"
#include "samples/FontEntryModel.h"
#include "samples/SampleDelegate.h"
#include "samples/SampleRules.h"
#include "samples/SamplesList.h"
#include "support/MainFormHarness.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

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

namespace {

// Ink of a colour in the sample line of a row (below its label).
int sampleInk(const QImage &image, const QRect &row, const QColor &colour)
{
    return countColour(image, QRect(row.left(), row.top() + 19, row.width(), row.height() - 19), colour, 60);
}

int labelInk(const QImage &image, const QRect &row, const QColor &colour)
{
    return countColour(image, QRect(row.left() + 22, row.top(), row.width() - 22, 15), colour, 30);
}

int rowOf(const MainFormHarness &harness, const QString &fileName)
{
    const QStringList &entries = harness.form->fontbox->entries().entries();
    for (int row = 0; row < entries.size(); ++row) {
        if (entries[row].endsWith(QLatin1Char('/') + fileName))
            return row;
    }
    return -1;
}

} // namespace

TEST(SamplesView, RowsAreMeasuredFromTheSizeThenTakeTheDrawnHeight)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("heights"));
    const QByteArray font = SfntBuilder().setFamily(QStringLiteral("Height Box")).build();
    for (int i = 0; i < 80; ++i)
        writeFile(folder + QStringLiteral("/box%1.ttf").arg(i, 2, 10, QLatin1Char('0')), font);
    MainFormHarness harness;
    harness.openFolder(folder);
    SamplesList *list = harness.form->fontbox;
    // 20 pt is 27 px; the fixture's ascent and descent (0.8 and 0.2 em) round to 22 + 5.
    EXPECT_EQ(list->entries().rowHeight(0), 27 + 22);
    EXPECT_EQ(harness.rowRect(0).height(), 27 + 22);
    // A row the list has not shown yet keeps the height measured from the size.
    EXPECT_EQ(list->entries().rowHeight(40), 60);
    list->scrollTo(list->model()->index(40, 0), QAbstractItemView::PositionAtTop);
    harness.paintList();
    EXPECT_EQ(list->entries().rowHeight(40), 27 + 22);
    EXPECT_EQ(harness.rowRect(40).height(), 27 + 22);
}

namespace {

// Counts the paints of each row, passing them on to the list's own drawing.
class CountingDelegate : public QAbstractItemDelegate {
public:
    explicit CountingDelegate(QAbstractItemDelegate &drawing) : m_drawing(drawing) {}
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        ++paints[index.row()];
        m_drawing.paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        return m_drawing.sizeHint(option, index);
    }
    mutable QHash<int, int> paints;

private:
    QAbstractItemDelegate &m_drawing;
};

} // namespace

TEST(SamplesView, APageStepDrawsEachVisibleRowOnce)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("pages"));
    const QByteArray font = SfntBuilder().setFamily(QStringLiteral("Page Box")).build();
    for (int i = 0; i < 200; ++i)
        writeFile(folder + QStringLiteral("/page%1.ttf").arg(i, 3, 10, QLatin1Char('0')), font);
    MainFormHarness harness;
    harness.openFolder(folder);
    SamplesList *list = harness.form->fontbox;
    CountingDelegate counting(*list->itemDelegate());
    list->setItemDelegate(&counting);
    list->setFocus();
    for (int step = 0; step < 3; ++step) {
        QApplication::processEvents();
        counting.paints.clear();
        const int topBefore = list->topIndex();
        const int lastShownBefore = list->indexAt(QPoint(1, list->viewport()->height() - 1)).row();
        const int keptBefore = list->sampleCache().size();
        QTest::keyClick(list, Qt::Key_PageDown);
        for (int i = 0; i < 5; ++i)
            QApplication::processEvents();
        ASSERT_GT(list->topIndex(), topBefore);
        const QModelIndex top = list->indexAt(QPoint(1, 1));
        const QModelIndex bottom = list->indexAt(QPoint(1, list->viewport()->height() - 1));
        ASSERT_TRUE(top.isValid() && bottom.isValid());
        // Each row new to the screen was drawn once, the caret's included: it
        // was drawn selected while the key looked for it, not again after.
        EXPECT_EQ(list->sampleCache().size() - keptBefore, bottom.row() - lastShownBefore)
            << "after page step " << step;
        for (int row = top.row(); row <= bottom.row(); ++row)
            EXPECT_EQ(counting.paints.value(row), 1) << "row " << row << " after page step " << step;
        for (auto it = counting.paints.cbegin(); it != counting.paints.cend(); ++it)
            EXPECT_LE(it.value(), 1) << "row " << it.key();
        // Every row on screen has its drawn height: nothing waits for another layout.
        EXPECT_EQ(harness.rowRect(bottom.row()).height(), 27 + 22);
    }
    list->setItemDelegate(nullptr);
}

TEST(SamplesView, ACopiedRowLooksExactlyLikeAFreshlyDrawnOne)
{
    MainFormHarness harness;
    harness.openFolder(mixedFolder());
    SamplesList *list = harness.form->fontbox;
    list->selectionModel()->select(list->model()->index(1, 0), QItemSelectionModel::Select);
    list->selectionModel()->select(list->model()->index(3, 0), QItemSelectionModel::Select);
    auto *drawing = static_cast<SampleDelegate *>(list->itemDelegate());
    drawing->setCacheEnabled(false);
    harness.paintList();
    const QImage direct = harness.paintList();
    const QString directFace = harness.form->LastSampleFace;
    drawing->setCacheEnabled(true);
    list->clearSampleCache();
    const QImage fresh = harness.paintList();
    harness.form->LastSampleFace.clear();
    const QImage copied = harness.paintList();
    EXPECT_GT(list->sampleCache().size(), 0);
    EXPECT_TRUE(direct == fresh);
    EXPECT_TRUE(direct == copied);
    // A copied row still records its face as the last sample face.
    EXPECT_EQ(harness.form->LastSampleFace, directFace);
    EXPECT_EQ(harness.platform.fonts().loadedResourceCount(), 0);
}

TEST(SamplesView, AKeptRowCopiedUpToItsInkAndFilledBeyondLooksExactlyLikeAFreshOne)
{
    // Kept rows hold only their inked columns; the paint fills the rest. A
    // wide window (short ink), a narrow one (labels cut at the right edge),
    // a coloured list, and the selected and focused caret row.
    struct Case {
        int width;
        int background; // the colour grid's index
    };
    const QString folder = mixedFolder();
    for (const Case &scene : {Case{1400, 15}, Case{420, 15}, Case{900, 3}}) {
        SCOPED_TRACE(testing::Message() << scene.width << " px wide, background " << scene.background);
        MainFormHarness harness;
        harness.form->resize(scene.width, 700);
        harness.form->findChild<ColorGrid *>(QStringLiteral("fontboxcolors"))->setBackgroundIndex(scene.background);
        harness.openFolder(folder);
        SamplesList *list = harness.form->fontbox;
        list->setFocus();
        list->setCaretIndex(2);
        list->selectionModel()->select(list->model()->index(2, 0), QItemSelectionModel::Select);
        auto *drawing = static_cast<SampleDelegate *>(list->itemDelegate());
        drawing->setCacheEnabled(false);
        harness.paintList();
        const QImage direct = harness.paintList();
        drawing->setCacheEnabled(true);
        list->clearSampleCache();
        EXPECT_TRUE(harness.paintList() == direct); // drawn and kept
        EXPECT_GT(list->sampleCache().size(), 0);
        EXPECT_TRUE(harness.paintList() == direct); // copied and filled
        // The whole window, where the list lies away from the top left corner:
        // rows drawn onto it and kept from there.
        drawing->setCacheEnabled(false);
        const QImage window = harness.form->grab().toImage();
        drawing->setCacheEnabled(true);
        list->clearSampleCache();
        EXPECT_TRUE(harness.form->grab().toImage() == window); // drawn in place and kept
        EXPECT_TRUE(harness.paintList() == direct);            // copied and filled
    }
}

TEST(SamplesView, ARowDrawnBeforeItsHeightIsKnownLooksExactlyLikeOneDrawnStraightOntoTheList)
{
    // Fresh rows are drawn at a guessed height and cut to their own: a sample
    // shorter than the measured 60 pixels, one taller than that but within the
    // guess, one taller than the guess (drawn again), and the mixed folder.
    const QString folder = mixedFolder();
    writeFile(folder + QStringLiteral("/tall.ttf"),
              SfntBuilder().setFamily(QStringLiteral("Tall")).setAscender(1100).setDescender(400).build());
    writeFile(folder + QStringLiteral("/taller.ttf"), SfntBuilder()
                                                          .setFamily(QStringLiteral("Taller"))
                                                          .setStyle(GlyphStyle::Bar)
                                                          .setAscender(1800)
                                                          .setDescender(700)
                                                          .build());
    MainFormHarness harness;
    harness.openFolder(folder);
    SamplesList *list = harness.form->fontbox;
    list->selectionModel()->select(list->model()->index(rowOf(harness, QStringLiteral("tall.ttf")), 0),
                                   QItemSelectionModel::Select);
    const QImage copied = harness.paintList();
    const QString copiedFace = harness.form->LastSampleFace;
    // 27 px: 1.5 em rounds to 30 + 11, 2.5 em to 49 + 19.
    EXPECT_EQ(harness.rowRect(rowOf(harness, QStringLiteral("tall.ttf"))).height(), 41 + 22);
    EXPECT_EQ(harness.rowRect(rowOf(harness, QStringLiteral("taller.ttf"))).height(), 68 + 22);
    EXPECT_EQ(harness.rowRect(rowOf(harness, QStringLiteral("boxes.ttf"))).height(), 27 + 22);

    static_cast<SampleDelegate *>(list->itemDelegate())->setCacheEnabled(false);
    const QImage direct = harness.paintList();
    EXPECT_TRUE(direct == copied);
    EXPECT_EQ(harness.form->LastSampleFace, copiedFace);
    EXPECT_EQ(harness.platform.fonts().loadedResourceCount(), 0);
}

TEST(SamplesView, TheSampleIsDrawnFromTheEntrysOwnFile)
{
    // An installed font and the listed file share every name but not their glyphs.
    const RemovedAtExit installed(TestEnvironment::instance().fontsFolder + QStringLiteral("/installed-boxes.ttf"));
    ASSERT_TRUE(writeFile(installed.path(),
                          SfntBuilder().setFamily(QStringLiteral("Twin Face")).setStyle(GlyphStyle::Box).build()));
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("own-file"));
    writeFile(folder + QStringLiteral("/bars.ttf"),
              SfntBuilder().setFamily(QStringLiteral("Twin Face")).setStyle(GlyphStyle::Bar).build());
    writeFile(folder + QStringLiteral("/boxes.ttf"),
              SfntBuilder().setFamily(QStringLiteral("Twin Face")).setStyle(GlyphStyle::Box).build());
    MainFormHarness harness;
    harness.openFolder(folder);
    const QImage image = harness.paintList();
    harness.saveShot(image, QStringLiteral("own-file"));
    const int bars = sampleInk(image, harness.rowRect(rowOf(harness, QStringLiteral("bars.ttf"))), Qt::black);
    const int boxes = sampleInk(image, harness.rowRect(rowOf(harness, QStringLiteral("boxes.ttf"))), Qt::black);
    EXPECT_GT(bars, 50);
    // A bar is a quarter of a box's width.
    EXPECT_LT(bars * 2, boxes);
}

TEST(SamplesView, LabelColoursFollowTheInstallState)
{
    const TestEnvironment &env = TestEnvironment::instance();
    const QByteArray font = SfntBuilder().setFamily(QStringLiteral("Colour State")).build();
    const RemovedAtExit installed(env.fontsFolder + QStringLiteral("/state.ttf"));
    ASSERT_TRUE(writeFile(installed.path(), font));
    const QString elsewhere = TestEnvironment::makeFolder(QStringLiteral("elsewhere"));
    writeFile(elsewhere + QStringLiteral("/state.ttf"), font);
    writeFile(elsewhere + QStringLiteral("/other.ttf"),
              SfntBuilder().setFamily(QStringLiteral("Not Installed")).build());

    MainFormHarness harness;
    // In the Fonts folder: "Installed(System)" in navy.
    harness.openFolder(env.fontsFolder);
    QImage image = harness.paintList();
    QRect row = harness.rowRect(rowOf(harness, QStringLiteral("state.ttf")));
    EXPECT_GT(labelInk(image, row, QColor(0, 0, 128)), 30);
    // Registered by full path outside the Fonts folder: magenta.
    harness.openFolder(env.interfaceFonts);
    image = harness.paintList();
    row = harness.rowRect(rowOf(harness, QStringLiteral("DejaVuSans.ttf")));
    EXPECT_GT(labelInk(image, row, QColor(255, 0, 255)), 30);
    // A copy elsewhere: "Installed Already" in red; an unknown font keeps black.
    harness.openFolder(elsewhere);
    image = harness.paintList();
    harness.saveShot(image, QStringLiteral("label-colours"));
    row = harness.rowRect(rowOf(harness, QStringLiteral("state.ttf")));
    EXPECT_GT(labelInk(image, row, QColor(255, 0, 0)), 30);
    const QRect other = harness.rowRect(rowOf(harness, QStringLiteral("other.ttf")));
    EXPECT_EQ(labelInk(image, other, QColor(255, 0, 0)), 0);
    EXPECT_GT(labelInk(image, other, QColor(0, 0, 0)), 30);
    // Selected: white label and sample on the selection colour, whatever the state.
    harness.form->fontbox->selectionModel()->select(
        harness.form->fontbox->model()->index(rowOf(harness, QStringLiteral("state.ttf")), 0),
        QItemSelectionModel::Select);
    image = harness.paintList();
    EXPECT_EQ(labelInk(image, row, QColor(255, 0, 0)), 0);
    EXPECT_GT(labelInk(image, row, QColor(255, 255, 255)), 30);
    EXPECT_GT(countColour(image, row, QColor(181, 205, 223), 2), row.width() * 5);
}

TEST(SamplesView, MissingAndUnloadableFilesShowTheirDisplays)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("bad"));
    writeFile(folder + QStringLiteral("/gone.ttf"), SfntBuilder().setFamily(QStringLiteral("Soon Gone")).build());
    writeFile(folder + QStringLiteral("/zero.ttf"), QByteArray());
    MainFormHarness harness;
    harness.openFolder(folder);
    // Deleted under our feet: the next paint of the same list shows it.
    QFile::remove(folder + QStringLiteral("/gone.ttf"));
    for (int i = 0; i < 3; ++i) {
        harness.paintList();
        harness.form->fontbox->doItemsLayout();
    }
    const QImage image = harness.paintList();
    harness.saveShot(image, QStringLiteral("bad-files"));
    // The missing file: red warning text in its sample area.
    EXPECT_GT(sampleInk(image, harness.rowRect(rowOf(harness, QStringLiteral("gone.ttf"))), QColor(255, 0, 0)), 100);
    // The zero-byte file: loaded nothing, so "Unknown" in the foreground colour.
    EXPECT_GT(sampleInk(image, harness.rowRect(rowOf(harness, QStringLiteral("zero.ttf"))), Qt::black), 100);
    EXPECT_EQ(harness.platform.fonts().loadedResourceCount(), 0);
}

TEST(SamplesView, AnySampleSizePaintsWithoutHarm)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("sizes"));
    writeFile(folder + QStringLiteral("/box.ttf"), SfntBuilder().setFamily(QStringLiteral("Any Size")).build());
    MainFormHarness harness;
    const struct {
        const char *size;
        int minInk;
    } cases[] = {{"0", 0}, {"-20", 0}, {"letters", 0}, {"400", 1000}, {"100000", -1}, {"2147483647", -1}};
    for (const auto &c : cases) {
        harness.setSampleSize(QString::fromLatin1(c.size));
        harness.openFolder(folder);
        const QImage image = harness.paintList();
        harness.saveShot(image, QStringLiteral("size-") + QString::fromLatin1(c.size));
        const QRect row = harness.rowRect(0);
        EXPECT_GE(row.height(), 1) << c.size;
        EXPECT_GE(sampleInk(image, row, Qt::black), c.minInk) << c.size;
        // 100000 pt and more: the glyphs' tops lie thousands of pixels down; the row stops at its cap.
        if (c.minInk < 0) {
            EXPECT_EQ(row.height(), kMaxItemHeight);
        }
        if (c.minInk == 0) {
            EXPECT_EQ(sampleInk(image, row, Qt::black), 0) << c.size;
        }
    }
    EXPECT_EQ(harness.platform.fonts().loadedResourceCount(), 0);
}

namespace {

// The real font services, except that no file loads.
class RefusingFonts : public FontServices {
public:
    explicit RefusingFonts(FontServices &real) : m_real(real) {}
    int addFontResource(const QString &) override { return 0; }
    bool removeFontResource(const QString &loadName) override { return m_real.removeFontResource(loadName); }
    int loadedResourceCount() const override { return m_real.loadedResourceCount(); }
    QString fontResourceDescription(const QString &loadName) override
    {
        return m_real.fontResourceDescription(loadName);
    }
    std::vector<EnumeratedFace> enumFontFamilies(const QString &name) override { return m_real.enumFontFamilies(name); }
    bool createScalableFontResource(const QString &resourceFile, const QString &fontFile) override
    {
        return m_real.createScalableFontResource(resourceFile, fontFile);
    }
    int drawText(QPainter &painter, const QRect &rect, const TextFont &font, const QString &text, QRect *inked) override
    {
        return m_real.drawText(painter, rect, font, text, inked);
    }
    void textOut(QPainter &painter, const QPoint &topLeft, const TextFont &font, const QString &text,
                 QRect *inked) override
    {
        m_real.textOut(painter, topLeft, font, text, inked);
    }

private:
    FontServices &m_real;
};

// The real platform, except that files do not load and the temporary font
// resource file, written fine, cannot be read back.
class UnreadableResourcePlatform : public LinuxPlatform {
public:
    FontServices &fonts() override { return m_refusing; }
    std::unique_ptr<RandomAccessFile> openRegularFile(const QString &path, int &errorCode) override
    {
        if (path.endsWith(QStringLiteral("~TEMP.FOT"))) {
            errorCode = EIO;
            return nullptr;
        }
        return LinuxPlatform::openRegularFile(path, errorCode);
    }

private:
    RefusingFonts m_refusing{LinuxPlatform::fonts()};
};

} // namespace

TEST(SamplesView, AnErrorWhileDrawingShowsTheBadFontDisplayAndTheRestPaints)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("bad-font"));
    // Not loaded, so its name comes through the temporary resource file, whose read fails.
    writeFile(folder + QStringLiteral("/unreadable.ttf"),
              SfntBuilder().setFamily(QStringLiteral("Read Fails")).build());
    // Not a TrueType or OpenType font: no resource file is tried, the entry draws "Unknown".
    writeFile(folder + QStringLiteral("/fine.pfm"), buildPfm(PfmMetrics{}));
    MainFormHarness harness(std::make_unique<UnreadableResourcePlatform>());
    harness.openFolder(folder);
    const QImage image = harness.paintList();
    harness.saveShot(image, QStringLiteral("bad-font-display"));
    const QRect bad = harness.rowRect(rowOf(harness, QStringLiteral("unreadable.ttf")));
    const QRect fine = harness.rowRect(rowOf(harness, QStringLiteral("fine.pfm")));
    // "Bad font file! " in red below the entry's path; the other entry draws its sample.
    EXPECT_GT(countColour(image, QRect(bad.left(), bad.top() + 18, bad.width(), 30), QColor(255, 0, 0), 60), 100);
    EXPECT_GT(sampleInk(image, fine, Qt::black), 100);
    EXPECT_EQ(harness.platform.fonts().loadedResourceCount(), 0);
}

TEST(SamplesView, NamesThatAreNotUtf8NameTheirOwnFile)
{
    // "caf\xE9" is Latin-1, not UTF-8; "caf\xEF\xBF\xBD" is the UTF-8 of the
    // replacement mark a lossy decoding would turn the first into.
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("bytes"));
    const struct {
        QByteArray name;
        QString family;
        GlyphStyle style;
    } files[] = {{QByteArray("caf\xE9.ttf"), QStringLiteral("Latin One"), GlyphStyle::Box},
                 {QByteArray("caf\xEF\xBF\xBD.ttf"), QStringLiteral("Replacement Two"), GlyphStyle::Bar}};
    std::vector<std::unique_ptr<RemovedAtExit>> cleanup;
    for (const auto &f : files) {
        cleanup.push_back(std::make_unique<RemovedAtExit>(folder + QLatin1Char('/') + decodePath(f.name)));
        const QByteArray bytes = SfntBuilder().setFamily(f.family).setStyle(f.style).build();
        std::FILE *out = std::fopen((encodePath(folder) + '/' + f.name).constData(), "wb");
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out), size_t(bytes.size()));
        std::fclose(out);
    }
    MainFormHarness harness;
    harness.openFolder(folder);
    ASSERT_EQ(harness.form->fontbox->count(), 2);
    const QImage image = harness.paintList();
    harness.saveShot(image, QStringLiteral("names-not-utf8"));
    int ink[2] = {};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(files[i].family.toStdString());
        const int row = rowOf(harness, decodePath(files[i].name));
        ASSERT_GE(row, 0);
        const QString entry = harness.form->fontbox->entries().entry(row);
        EXPECT_EQ(encodePath(entry), encodePath(folder) + '/' + files[i].name);
        // Drawn from its own file: no "File is bad or path does not exists".
        const QRect rect = harness.rowRect(row);
        EXPECT_EQ(sampleInk(image, rect, QColor(255, 0, 0)), 0);
        ink[i] = sampleInk(image, rect, Qt::black);
        // Described from its own file, in the list and in the info panel.
        FontServices &fonts = harness.platform.fonts();
        ASSERT_EQ(fonts.addFontResource(entry), 1);
        EXPECT_EQ(fonts.fontResourceDescription(entry), files[i].family);
        fonts.removeFontResource(entry);
        const QModelIndex index = harness.form->fontbox->model()->index(row, 0);
        harness.form->fontbox->setCurrentIndex(index);
        emit harness.form->fontbox->clicked(index);
        EXPECT_TRUE(harness.form->lbinfo->toPlainText().contains(QStringLiteral("Family: ") + files[i].family))
            << harness.form->lbinfo->toPlainText().toStdString();
    }
    // The box face is wider than the bar face: each row drew its own.
    EXPECT_GT(ink[1], 50);
    EXPECT_LT(ink[1] * 2, ink[0]);
}

namespace {

// The real platform, counting the existence checks of fresh drawings: a row
// copied from the sample cache makes none.
class CountingExistencePlatform : public LinuxPlatform {
public:
    bool fileExists(const QString &path) override
    {
        ++checks[path];
        return LinuxPlatform::fileExists(path);
    }
    QHash<QString, int> checks;
};

void writeBytePath(const QByteArray &path, const QByteArray &bytes)
{
    std::FILE *out = std::fopen(path.constData(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::fwrite(bytes.constData(), 1, size_t(bytes.size()), out), size_t(bytes.size()));
    std::fclose(out);
}

} // namespace

TEST(SamplesView, ARowNamedInBytesThatAreNotUtf8IsCopiedUntilItsFileChanges)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("cached-bytes"));
    const QByteArray path = encodePath(folder) + "/caf\xE9.ttf";
    RemovedAtExit cleanup(decodePath(path));
    const QByteArray box = SfntBuilder().setFamily(QStringLiteral("Cached Box")).build();
    const QByteArray bar =
        SfntBuilder().setFamily(QStringLiteral("Cached Bar Longer Name")).setStyle(GlyphStyle::Bar).build();
    ASSERT_NE(box.size(), bar.size());
    writeBytePath(path, box);
    auto owned = std::make_unique<CountingExistencePlatform>();
    CountingExistencePlatform &platform = *owned;
    MainFormHarness harness(std::move(owned));
    harness.openFolder(folder);
    ASSERT_EQ(harness.form->fontbox->count(), 1);
    const QString entry = harness.form->fontbox->entries().entry(0);
    ASSERT_EQ(encodePath(entry), path);

    const QImage first = harness.paintList();
    const QRect row = harness.rowRect(0);
    const int drawn = platform.checks.value(entry);
    ASSERT_GE(drawn, 1);
    const int boxInk = sampleInk(first, row, Qt::black);
    EXPECT_GT(boxInk, 100);
    EXPECT_EQ(sampleInk(first, row, QColor(255, 0, 0)), 0); // not "File is bad or path does not exists"
    // Unchanged: copied from the cache, pixel for pixel.
    EXPECT_TRUE(harness.paintList() == first);
    EXPECT_EQ(platform.checks.value(entry), drawn);

    // Another font in the file (another size): drawn afresh from it.
    writeBytePath(path, bar);
    const QImage changed = harness.paintList();
    EXPECT_GT(platform.checks.value(entry), drawn);
    const int barInk = sampleInk(changed, harness.rowRect(0), Qt::black);
    EXPECT_GT(barInk, 20);
    EXPECT_LT(barInk * 2, boxInk);

    // The same bytes under a new modification time: drawn afresh too.
    const int beforeTouch = platform.checks.value(entry);
    const std::filesystem::path onDisk(path.toStdString());
    std::filesystem::last_write_time(onDisk, std::filesystem::last_write_time(onDisk) - std::chrono::hours(1));
    EXPECT_TRUE(harness.paintList() == changed);
    EXPECT_GT(platform.checks.value(entry), beforeTouch);
    EXPECT_EQ(harness.platform.fonts().loadedResourceCount(), 0);
}
