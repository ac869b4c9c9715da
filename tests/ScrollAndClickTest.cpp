// The status bar and the info panel as the user scrolls and clicks the samples list.
#include "fontinfo/SelectionInfo.h"
#include "samples/FontEntryModel.h"
#include "samples/SamplesList.h"
#include "support/MainFormHarness.h"
#include "support/SfntBuilder.h"
#include "support/TestEnvironment.h"

#include <QApplication>
#include <QFile>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTest>
#include <QTreeView>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace typoscope;
using namespace typoscope::test;

namespace {

// Sends one notch of the wheel downwards (an angle delta of -120 on y). It goes straight to the
// viewport and is handled before sendEvent returns.
void wheelDown(SamplesList *list)
{
    const QPointF at(10, 10);
    QWheelEvent event(at, list->viewport()->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(list->viewport(), &event);
}

// Writes count empty files named with three zero-padded digits, for example f007.ttf. Only the
// names matter to the scan.
QString folderOf(int count)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("many"));
    for (int i = 0; i < count; ++i)
        writeFile(folder + QStringLiteral("/f%1.ttf").arg(i, 3, 10, QLatin1Char('0')), QByteArray());
    return folder;
}

} // namespace

// The status bar names the entry that was at the top before the step moved the list.
TEST(ScrollFeedback, AWheelStepReportsTheTopEntryBeforeTheListScrolls)
{
    MainFormHarness harness;
    harness.openFolder(folderOf(120));
    SamplesList *list = harness.form->fontbox;
    ASSERT_EQ(list->count(), 120);
    // A fresh list has its caret on the first entry, nothing selected.
    ASSERT_EQ(list->caretIndex(), 0);
    const QString top = list->entries().entry(0);
    wheelDown(list);
    // After the first notch the list has already moved, yet the text still names entry 0 as "1 of
    // 120", the position from before the scroll.
    EXPECT_EQ(harness.form->statusPanelText(0), top + QStringLiteral("   1 of 120"));
    ASSERT_GT(list->topIndex(), 0);
    // The next step shows where the previous one got to.
    const int reached = list->topIndex();
    wheelDown(list);
    EXPECT_EQ(harness.form->statusPanelText(0),
              list->entries().entry(reached) + QStringLiteral("   %1 of 120").arg(reached + 1));
}

// A scroll bar step from the top is reported the same way, naming entry 0 as "1 of 40".
TEST(ScrollFeedback, TheScrollBarReportsToo)
{
    MainFormHarness harness;
    harness.openFolder(folderOf(40));
    SamplesList *list = harness.form->fontbox;
    list->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(harness.form->statusPanelText(0), list->entries().entry(0) + QStringLiteral("   1 of 40"));
}

// With no entries, a wheel step leaves the status text exactly as it was.
TEST(ScrollFeedback, NothingIsWrittenForAnEmptyList)
{
    MainFormHarness harness;
    const QString empty = TestEnvironment::makeFolder(QStringLiteral("none"));
    harness.openFolder(empty);
    const QString before = harness.form->statusPanelText(0);
    wheelDown(harness.form->fontbox);
    EXPECT_EQ(harness.form->statusPanelText(0), before);
}

TEST(InfoPanelClick, ClickingAnEntryShowsItsPositionAndNames)
{
    const QString folder = TestEnvironment::makeFolder(QStringLiteral("click"));
    // The .ttf file carries name records, and the info panel is expected to list them. The .pfm
    // file, built with default metrics, is expected to show the install hint instead.
    writeFile(folder + QStringLiteral("/a.ttf"), SfntBuilder()
                                                     .setFamily(QStringLiteral("Clicked Sans"))
                                                     .setSubfamily(QStringLiteral("Bold"))
                                                     .setCopyright(QStringLiteral("(c) 2026 Korvanta \u00e9"))
                                                     .setVersion(QStringLiteral("Version 2.5"))
                                                     .build());
    writeFile(folder + QStringLiteral("/b.pfm"), buildPfm(PfmMetrics{}));
    MainFormHarness harness;
    harness.openFolder(folder);
    SamplesList *list = harness.form->fontbox;
    // A text is put in panel 1 first, so each click must clear it.
    harness.form->setStatusPanelText(1, QStringLiteral("a hint"));
    for (int row = 0; row < list->count(); ++row) {
        const QString path = list->entries().entry(row);
        // The click lands in the middle of the row's rectangle, so it selects that row and no
        // other.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, harness.rowRect(row).center());
        EXPECT_EQ(harness.form->statusPanelText(0), path + QStringLiteral("   %1 of 2").arg(row + 1));
        EXPECT_EQ(harness.form->statusPanelText(1), QString());
        // The click also records the row and the folder node it was made in.
        EXPECT_EQ(harness.form->LastClickedIndex, row);
        EXPECT_EQ(harness.form->LastClickedFolderNode, harness.form->selectedFolderNode());
        if (path.endsWith(QStringLiteral(".ttf")))
            EXPECT_EQ(harness.form->lbinfo->toPlainText(),
                      QStringLiteral("Copyright: (c) 2026 Korvanta \u00e9\nVersion: Version 2.5\nPath: ") + path +
                          QStringLiteral("\nFamily: Clicked Sans\nSubfamily: Bold"));
        else
            EXPECT_EQ(harness.form->lbinfo->toPlainText(), installHintText());
        // Each entry's lines show from the first, wherever the last ones were scrolled to.
        QScrollBar *lines = harness.form->lbinfo->verticalScrollBar();
        EXPECT_EQ(lines->value(), 0);
        // The info panel is scrolled to its end before the next click, so the check above proves
        // that each new entry resets the panel to its first line.
        lines->setValue(lines->maximum());
    }
}
