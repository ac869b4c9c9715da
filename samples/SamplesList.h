#pragma once
// `fontbox`: the owner-drawn, multi-select samples list with a height per row.
// It reports wheel and scroll-bar steps before it scrolls, opens its popup
// only on a right click while it already had the focus, and paints the
// empty-list notice. Threading: user-interface thread.

#include <QListView>

namespace typoscope {

class FontEntryModel;
class FontServices;

class SamplesList : public QListView {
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

    // Draws "No font files to display.." until entries arrive again.
    void showEmptyListNotice();
    bool emptyListNoticeShown() const { return m_noticeShown; }

    // Asks for a new layout of the rows after heights changed.
    void relayoutRows();

signals:
    // Before the list carries out a wheel step (byWheel) or a scroll-bar step.
    void aboutToScroll(bool byWheel);
    // A right-button press while the list already had the focus.
    void popupRequested(const QPoint &globalPosition);
    // The pointer left the list.
    void left();

protected:
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    FontServices &m_fonts;
    FontEntryModel *m_model;
    bool m_noticeShown = false;
    bool m_focusCameWithPress = false;
    bool m_inWheel = false;
};

} // namespace typoscope
