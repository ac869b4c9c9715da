/*
 * Paints one face's sample sheet as a tall widget inside a scroll area: the title and naming
 * strings, a waterfall of sizes, the pangram lines and a grid of every mapped character. relayout
 * computes each section's top and the total height from the interface line height, the waterfall
 * sizes and the width. paintEvent repeats the same arithmetic, so the two must change together.
 * Only the sections and cell rows that cross the dirty rectangle are drawn.
 */
#include "helpers/FontSheetView.h"

#include "platform/FontFace.h"
#include "platform/FontServices.h"

#include <QLocale>
#include <QPaintEvent>
#include <QPainter>

namespace typoscope {
namespace {

constexpr int kMargin = 16;
constexpr int kLineGap = 6;
constexpr int kCell = 36;        // character set cell, logical pixels
constexpr int kCellGlyphPx = 24; // em height in a cell
constexpr int kPangramPoints = 14;
// Width kept for a naming string's label before its value.
constexpr int kLabelWidth = 150;

// Two pixels more than the interface font's height; every line of interface text steps by this.
int interfaceLineHeight(const QWidget &widget)
{
    return widget.fontMetrics().height() + 2;
}

} // namespace

FontSheetView::FontSheetView(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("sheet"));
    // Black on white whatever the desktop palette.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, Qt::white);
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
}

FontSheetView::~FontSheetView() = default;

const std::vector<int> &FontSheetView::waterfallSizes()
{
    // Built once on first call; relayout and paintEvent walk it in the same order.
    static const std::vector<int> sizes{8, 10, 12, 14, 18, 24, 36, 48, 60, 72};
    return sizes;
}

QString FontSheetView::waterfallText()
{
    return QStringLiteral("The quick brown fox jumps over the lazy dog. 0123456789");
}

QStringList FontSheetView::pangramLines()
{
    return {QStringLiteral("The quick brown fox jumps over the lazy dog. Pack my box with five dozen"),
            QStringLiteral("liquor jugs. Sphinx of black quartz, judge my vow. How vexingly quick daft"),
            QStringLiteral("zebras jump! Jackdaws love my big sphinx of quartz. ABCDEFGHIJKLMNOPQRSTUVWXYZ"),
            QStringLiteral("abcdefghijklmnopqrstuvwxyz 0123456789 .,;:!?'\"()[]{}&@#%*+-=/\\")};
}

// Takes ownership and frees the old face, then recomputes the section tops before the repaint.
void FontSheetView::setFace(std::unique_ptr<FontFace> face)
{
    m_face = std::move(face);
    relayout();
    update();
}

// Each waterfall row is 1.5 times its pixel size plus kLineGap. If 12 pt is 16 pixels, its row
// takes 24 + 6 = 30.
void FontSheetView::relayout()
{
    const int line = interfaceLineHeight(*this);
    int y = kMargin;
    if (m_face) {
        y += line * 2; // the full name, larger
        // One line per naming string, plus the facts line.
        y += line * static_cast<int>(m_face->sheet().names.size() + 1) + kLineGap;
        m_waterfallTop = y;
        for (int points : waterfallSizes())
            y += pointsToPixels(points) * 3 / 2 + kLineGap;
        y += kLineGap;
        m_pangramTop = y;
        // The pangram's size label takes one line, then each pangram line takes 1.5 times the
        // pixel size.
        y += line + static_cast<int>(pangramLines().size()) * (pointsToPixels(kPangramPoints) * 3 / 2) + kLineGap;
        // The character set heading takes one line above the cells.
        m_charactersTop = y + line;
        // At least one column, even when the widget is narrower than one cell plus the margins.
        const int columns = std::max(1, (width() - 2 * kMargin) / kCell);
        const int count = static_cast<int>(m_face->characters().size());
        // Rows round up: 100 characters in 24 columns make 5 rows of kCell.
        y = m_charactersTop + (count + columns - 1) / columns * kCell + kMargin;
    }
    m_height = y;
    // The minimum height keeps the whole sheet scrollable in a scroll area that resizes the
    // widget.
    setMinimumHeight(m_height);
    updateGeometry();
}

QSize FontSheetView::sizeHint() const
{
    return {900, m_height};
}

void FontSheetView::paintEvent(QPaintEvent *event)
{
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, Qt::white);
    if (!m_face)
        return;
    const int line = interfaceLineHeight(*this);
    const int columns = std::max(1, (width() - 2 * kMargin) / kCell);
    const int count = static_cast<int>(m_face->characters().size());
    if (m_charactersTop + (count + columns - 1) / columns * kCell + kMargin != m_height)
        relayout(); // the width changed the number of columns
    const FontFaceSheet &sheet = m_face->sheet();
    painter.setPen(Qt::black);

    int y = kMargin;
    // The title and naming strings are painted only when the dirty area starts above the
    // waterfall.
    if (dirty.top() < m_waterfallTop) {
        QFont title = font();
        title.setPointSizeF(title.pointSizeF() * 1.6);
        title.setBold(true);
        painter.setFont(title);
        painter.drawText(QRect(kMargin, y, width() - 2 * kMargin, line * 2), Qt::AlignLeft | Qt::AlignVCenter,
                         sheet.fullName);
        painter.setFont(font());
        y += line * 2;
        // The file size uses the C locale's grouping, e.g. 1,234,567.
        const QString facts = QStringLiteral("%1 · %2 bytes · %3 glyphs")
                                  .arg(sheet.format, QLocale::c().toString(sheet.fileSize))
                                  .arg(sheet.glyphCount);
        painter.drawText(kMargin, y + fontMetrics().ascent(), facts);
        y += line;
        for (const FontNameString &name : sheet.names) {
            painter.setPen(Qt::darkGray);
            painter.drawText(kMargin, y + fontMetrics().ascent(), name.label);
            painter.setPen(Qt::black);
            const QString value =
                fontMetrics().elidedText(QString(name.value).replace(QLatin1Char('\n'), QLatin1Char(' ')),
                                         Qt::ElideRight, width() - kLabelWidth - 2 * kMargin);
            painter.drawText(kMargin + kLabelWidth, y + fontMetrics().ascent(), value);
            y += line;
        }
    }

    y = m_waterfallTop;
    for (int points : waterfallSizes()) {
        const int pixels = pointsToPixels(points);
        const int rowHeight = pixels * 3 / 2 + kLineGap;
        // A row is painted only when it overlaps the dirty area.
        if (y + rowHeight >= dirty.top() && y <= dirty.bottom()) {
            painter.setPen(Qt::darkGray);
            painter.drawText(kMargin, y + fontMetrics().ascent(), QStringLiteral("%1 pt").arg(points));
            m_face->drawLine(painter, QPointF(kMargin + 60, y), pixels, waterfallText(), Qt::black);
        }
        y += rowHeight;
    }

    y = m_pangramTop;
    painter.setPen(Qt::darkGray);
    painter.drawText(kMargin, y + fontMetrics().ascent(), QStringLiteral("%1 pt").arg(kPangramPoints));
    y += line;
    const int pangramPixels = pointsToPixels(kPangramPoints);
    for (const QString &text : pangramLines()) {
        // The test spans twice the pixel size, more than the 1.5 step, so a line is also redrawn
        // when the dirty area touches only its lower overflow.
        if (y + pangramPixels * 2 >= dirty.top() && y <= dirty.bottom())
            m_face->drawLine(painter, QPointF(kMargin, y), pangramPixels, text, Qt::black);
        y += pangramPixels * 3 / 2;
    }

    painter.setPen(Qt::darkGray);
    painter.drawText(kMargin, m_charactersTop - line + fontMetrics().ascent(),
                     QStringLiteral("Character set: %1 characters").arg(count));
    // Only the rows in view.
    const auto &characters = m_face->characters();
    // Rows are measured from the cells' top in steps of kCell; firstRow never goes below 0.
    const int firstRow = std::max(0, (dirty.top() - m_charactersTop) / kCell);
    const int lastRow = std::max(-1, (dirty.bottom() - m_charactersTop) / kCell);
    painter.setPen(QColor(0xE0, 0xE0, 0xE0));
    for (int row = firstRow; row <= lastRow; ++row) {
        for (int column = 0; column < columns; ++column) {
            const int index = row * columns + column;
            // Past the last character the rest of the grid is empty, so painting ends.
            if (index >= count)
                return;
            const QRectF cell(kMargin + column * kCell, m_charactersTop + row * kCell, kCell, kCell);
            painter.drawRect(cell.adjusted(0, 0, -1, -1));
            m_face->drawGlyph(painter, cell, characters[std::size_t(index)].glyphIndex, kCellGlyphPx, Qt::black);
        }
    }
}

} // namespace typoscope
