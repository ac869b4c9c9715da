#pragma once
// `fontbox`: the owner-drawn, multi-select samples list with a height per row.
// It reports wheel and scroll-bar steps before it scrolls, opens its popup
// only on a right click while it already had the focus, and paints the
// empty-list notice. A flat tree view underneath: scrolling one entry at a
// time, it asks only the rows it shows for their heights, and a height change
// moves that row's geometry alone, so a page costs the same in a folder of a
// hundred fonts as in one of fifty thousand. Threading: user-interface thread.

#include "samples/SampleCache.h"

#include <QTreeView>

#include <optional>
#include <utility>
#include <vector>

namespace typoscope {

class FontEntryModel;
class FontServices;

class SamplesList : public QTreeView {
    Q_OBJECT
public:
    SamplesList(FontServices &fonts, QWidget *parent = nullptr);

    FontEntryModel &entries() const { return *m_model; }
    int count() const;
    // The caret entry: the row holding the keyboard caret, -1 when there is none.
    int caretIndex() const;
    void setCaretIndex(int row);
    // The path of the entry at the top of the visible part (the scroll position).
    int topIndex() const;

    // Draws "No font files to display.." on an empty list. The notice is not
    // part of the list's own painting: its next repaint removes it. Without
    // refresh the notice waits for the list's next paint (the main window asks
    // from its own paint, which paints the list next).
    void showEmptyListNotice(bool refresh = true);
    // Whether the notice is on screen, or asked for and not yet painted.
    bool emptyListNoticeShown() const { return m_noticeAsked || m_noticeOnScreen; }

    // Asks for a new layout of every row (all heights changed).
    void relayoutRows();
    // A drawing changed the row's height: its geometry follows once the
    // current paint is over.
    void rowHeightChanged(int row);

    // While a Page Down looks for the row the caret lands on (the one the
    // view's height lies in, below the caret's top), whether row is that
    // row: the rows above it have their heights, and row is taken at its
    // own, or when not drawn yet at the height of the row above. The row is
    // then drawn as the selected caret it is about to become; a wrong guess
    // costs one more drawing, never a wrong picture.
    bool expectedCaret(int row) const;

    SampleCache &sampleCache() { return m_cache; }
    // Forgets every drawn entry (a rescan, an install, changed settings);
    // the rows are drawn fresh at their next paint.
    void clearSampleCache();

signals:
    // Before the list carries out a wheel step (byWheel) or a scroll-bar step.
    void aboutToScroll(bool byWheel);
    // A right-button press while the list already had the focus.
    void popupRequested(const QPoint &globalPosition);
    // The pointer left the list.
    void left();
    // The user's keys moved the caret (arrows, pages, Home/End, type-ahead),
    // never a caret set by the program.
    void caretMovedByUser();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    FontServices &m_fonts;
    FontEntryModel *m_model;
    bool m_noticeAsked = false;
    bool m_noticeOnScreen = false;
    bool m_inKeyPress = false;
    bool m_focusCameWithPress = false;
    bool m_inWheel = false;
    SampleCache m_cache;
    std::vector<int> m_changedRows;
    // The Page Down under way: its top row, and the position (from that
    // row's top) whose row takes the caret.
    std::optional<std::pair<int, int>> m_pageDown;
};

} // namespace typoscope
