#include "samples/SamplesList.h"

#include "platform/FontServices.h"
#include "samples/FontEntryModel.h"
#include "samples/PartialRepaintScrollBar.h"
#include "samples/SampleDelegate.h"

#include <QMouseEvent>
#include <QPaintEvent>

#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <utility>

namespace typoscope {

SamplesList::SamplesList(FontServices &fonts, QWidget *parent)
    : QTreeView(parent), m_fonts(fonts), m_model(new FontEntryModel(this))
{
    // A page step moves the handle: only the stretch it crosses is drawn
    // again. The bar is replaced before anything connects to it; the view's
    // own connections to the bar it had are made again.
    auto *bar = new PartialRepaintScrollBar(Qt::Vertical);
    setVerticalScrollBar(bar);
    connect(bar, &QScrollBar::actionTriggered, this, &SamplesList::verticalScrollbarAction);
    connect(bar, &QScrollBar::valueChanged, this, &SamplesList::verticalScrollbarValueChanged);
    setModel(m_model);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // A list: no header, no branches, no indentation, one column as wide as the view.
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setExpandsOnDoubleClick(false);
    setIndentation(0);
    setUniformRowHeights(false);
    setAllColumnsShowFocus(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The rows cover themselves: paintEvent fills only the rest.
    viewport()->setAutoFillBackground(false);
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, [this](int action) {
        // A wheel step moves the bar too; it has been reported already.
        if (action != QAbstractSlider::SliderNoAction && !m_inWheel)
            emit aboutToScroll(false);
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // A rescan draws every entry afresh.
        clearSampleCache();
        if (m_model->rowCount() > 0)
            m_noticeAsked = false;
    });
}

int SamplesList::count() const
{
    return m_model->rowCount();
}

int SamplesList::caretIndex() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() && current.row() < count() ? current.row() : -1;
}

void SamplesList::setCaretIndex(int row)
{
    if (row >= 0 && row < count())
        selectionModel()->setCurrentIndex(m_model->index(row), QItemSelectionModel::NoUpdate);
}

int SamplesList::topIndex() const
{
    // Scrolling is per item, so the bar's position is the top row.
    return std::clamp(verticalScrollBar()->value(), 0, std::max(0, count() - 1));
}

void SamplesList::showEmptyListNotice(bool refresh)
{
    if (count() > 0)
        return;
    m_noticeAsked = true;
    if (refresh)
        viewport()->update();
}

void SamplesList::relayoutRows()
{
    scheduleDelayedItemsLayout();
}

void SamplesList::rowHeightChanged(int row)
{
    // Told from inside a paint: the view must not move rows under the painter.
    if (m_changedRows.empty()) {
        QMetaObject::invokeMethod(
            this,
            [this] {
                const std::vector<int> rows = std::exchange(m_changedRows, {});
                for (const int changed : rows)
                    m_model->heightChanged(changed);
            },
            Qt::QueuedConnection);
    }
    m_changedRows.push_back(row);
}

void SamplesList::clearSampleCache()
{
    m_cache.clear();
}

void SamplesList::paintEvent(QPaintEvent *event)
{
    // The background the viewport would have filled, except under rows that
    // paint every pixel of their own (a row the size of the list would be
    // filled twice).
    QRegion bare = event->region();
    const auto *drawing = qobject_cast<const SampleDelegate *>(itemDelegate());
    if (drawing && drawing->paintsOpaqueRows()) {
        const int height = viewport()->height();
        for (QModelIndex index = indexAt(QPoint(0, 0)); index.isValid(); index = indexBelow(index)) {
            const QRect row = visualRect(index);
            if (row.top() >= height)
                break;
            bare -= row;
        }
    }
    if (!bare.isEmpty()) {
        QPainter background(viewport());
        const QBrush brush = viewport()->palette().brush(viewport()->backgroundRole());
        for (const QRect &rect : bare)
            background.fillRect(rect, brush);
    }
    QTreeView::paintEvent(event);
    if (drawing)
        drawing->endPaintTurn();
    m_noticeOnScreen = std::exchange(m_noticeAsked, false) && count() == 0;
    if (!m_noticeOnScreen)
        return;
    // At a third of the list's right and bottom edges, as measured in its parent.
    QPainter painter(viewport());
    const QPoint at((x() + width()) / 3, (y() + height()) / 3);
    TextFont font;
    font.face = QStringLiteral("MS Sans Serif");
    font.pixelHeight = pointsToPixels(8);
    font.bold = true;
    font.color = Qt::black;
    m_fonts.textOut(painter, at, font, QStringLiteral("No font files to display.."));
}

void SamplesList::wheelEvent(QWheelEvent *event)
{
    emit aboutToScroll(true);
    m_inWheel = true;
    QTreeView::wheelEvent(event);
    m_inWheel = false;
}

void SamplesList::focusInEvent(QFocusEvent *event)
{
    // Qt focuses the list before it delivers the press that caused it; remember
    // that, so a right click on an unfocused list opens nothing.
    m_focusCameWithPress = event->reason() == Qt::MouseFocusReason;
    QTreeView::focusInEvent(event);
}

void SamplesList::mousePressEvent(QMouseEvent *event)
{
    const bool hadFocus = hasFocus() && !m_focusCameWithPress;
    m_focusCameWithPress = false;
    if (event->button() == Qt::RightButton) {
        if (hadFocus)
            emit popupRequested(event->globalPosition().toPoint());
        return;
    }
    QTreeView::mousePressEvent(event);
}

void SamplesList::keyPressEvent(QKeyEvent *event)
{
    m_inKeyPress = true;
    QTreeView::keyPressEvent(event);
    m_inKeyPress = false;
}

QModelIndex SamplesList::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // The view walks the rows from the top to the caret's position plus its
    // own height, drawing each new one for its height; without Control the
    // row it stops at is selected next.
    const QModelIndex current = currentIndex();
    if (action == MovePageDown && !(modifiers & Qt::ControlModifier) && current.isValid())
        m_pageDown.emplace(topIndex(), visualRect(current).top() + viewport()->height());
    const QModelIndex moved = QTreeView::moveCursor(action, modifiers);
    m_pageDown.reset();
    return moved;
}

bool SamplesList::expectedCaret(int row) const
{
    if (!m_pageDown || row < m_pageDown->first)
        return false;
    int top = 0;
    for (int above = m_pageDown->first; above < row; ++above)
        top += m_model->rowHeight(above);
    const int height =
        m_model->rowDrawn(row) || row == m_pageDown->first ? m_model->rowHeight(row) : m_model->rowHeight(row - 1);
    return top <= m_pageDown->second && m_pageDown->second < top + height;
}

void SamplesList::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTreeView::currentChanged(current, previous);
    if (m_inKeyPress && current.isValid())
        emit caretMovedByUser();
}

void SamplesList::leaveEvent(QEvent *event)
{
    emit left();
    QTreeView::leaveEvent(event);
}

} // namespace typoscope
