#include "samples/SampleDelegate.h"

#include "platform/Platform.h"
#include "samples/Classification.h"
#include "samples/FaceResolution.h"
#include "samples/FontEntryModel.h"
#include "samples/SampleIcons.h"
#include "samples/SampleRules.h"
#include "samples/SamplesList.h"

#include <QPainter>
#include <QStyle>

namespace typoscope {
namespace {

// The list's own font: Tahoma, 11 pixels high.
constexpr int kListFontPixels = 11;

TextFont makeFont(const QString &face, int pixelHeight, const QColor &color)
{
    TextFont font;
    font.face = face;
    font.pixelHeight = pixelHeight;
    font.color = color;
    return font;
}

void drawFocus(QPainter &painter, const QStyleOptionViewItem &option)
{
    if (!(option.state & QStyle::State_HasFocus) || !(option.state & QStyle::State_Selected))
        return;
    painter.save();
    QPen pen(Qt::black, 1, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

} // namespace

SampleDelegate::SampleDelegate(Platform &platform, const InstalledFontTable &installedFonts, SampleSettings settings,
                               QString &lastSampleFace, SamplesList &list)
    : QStyledItemDelegate(&list), m_platform(platform), m_installedFonts(installedFonts),
      m_settings(std::move(settings)), m_lastSampleFace(lastSampleFace), m_list(list)
{}

QSize SampleDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    return QSize(1, m_list.entries().rowHeight(index.row()));
}

void SampleDelegate::setRowHeight(int row, int height) const
{
    // Applies at the list's next layout, as a list box's item height does.
    if (m_list.entries().setRowHeight(row, height))
        m_list.relayoutRows();
}

void SampleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    drawEntry(*painter, option, index.row());
    painter->restore();
}

void SampleDelegate::drawEntry(QPainter &painter, const QStyleOptionViewItem &option, int row) const
{
    FontServices &fonts = m_platform.fonts();
    const QRect item = option.rect;
    const QRect sampleRect(item.left(), item.top() + kNominalItemHeight + 4, item.width(),
                           std::max(0, item.height() - kNominalItemHeight - 4));
    const bool selected = option.state & QStyle::State_Selected;
    const QColor listColor = m_settings.background();
    const QColor listText = Qt::black;
    const QString path = m_list.entries().entry(row);
    const EntryParts parts = entryParts(path);
    QColor brush = listColor;
    if (selected) {
        brush = colors::kSelectedBackground;
        painter.fillRect(item, brush);
    }

    FontEntryLoad entry;
    entry.path = path;
    entry.ext = parts.ext;
    entry.loadName = parts.ext == QStringLiteral(".PFM") ? type1LoadName(m_platform, path) : path;
    try {
        const ScopedFontResource resource(fonts, entry.loadName);
        entry.loaded = resource.loaded();
        EntryNames names = ResolveEntryNames(m_platform, entry);

        if (!m_platform.fileExists(path)) {
            painter.fillRect(item, brush);
            fonts.textOut(painter, item.topLeft(), makeFont(QStringLiteral("Tahoma"), kListFontPixels, listText), path);
            const int h = fonts.drawText(
                painter, sampleRect, makeFont(QStringLiteral("Times New Roman"), pointsToPixels(20), colors::kWarning),
                QStringLiteral("File is bad or path does not exists"));
            setRowHeight(row, drawnItemHeight(h));
            drawFocus(painter, option);
            return;
        }

        painter.fillRect(item, brush);
        const QString status =
            QStringLiteral("   ") + ClassifyFontEntry(names.face.isEmpty() ? names.alternative : names.face, path,
                                                      m_installedFonts, m_platform);
        QColor labelColour =
            labelColor(status, parts.dir == m_platform.specialFolder(SpecialFolder::Fonts), selected, listText);
        if (selected)
            painter.fillRect(item, brush);
        const QString labelFace = QStringLiteral("Arial");
        fonts.textOut(painter, QPoint(item.left() + 22, item.top()), makeFont(labelFace, kListFontPixels, labelColour),
                      labelText(parts, names.description, names.face, names.family, status));

        TextFont sampleFont = makeFont(labelFace, samplePixelHeight(m_settings.sampleSize()), m_settings.foreground());
        const SampleFace sample = ResolveSampleFace(m_platform, names, entry, labelFace, m_lastSampleFace);
        sampleFont.face = sample.face;

        const QImage icon = sampleIcon(sample.iconIndex, painter.device()->devicePixelRatioF());
        painter.drawImage(QPoint(item.left() - 1, item.top()), icon,
                          QRect(QPoint(0, 0), QSize(14, 14) * icon.devicePixelRatio()));

        if (selected) {
            sampleFont.color = colors::kSelectedText;
            painter.fillRect(sampleRect, colors::kSelectedBackground);
        }
        const QString text =
            sampleLineText(m_settings.fontNames(), m_settings.sampleText(), names.description, names.face);
        const int h = fonts.drawText(painter, sampleRect, sampleFont, text);
        setRowHeight(row, drawnItemHeight(h));
        drawFocus(painter, option);
    } catch (...) {
        // A bad file ends its own entry, silently; the rest of the list paints on.
        painter.fillRect(item, brush);
        fonts.textOut(painter, item.topLeft(),
                      makeFont(QStringLiteral("Times New Roman"), pointsToPixels(10), listText), path);
        fonts.textOut(painter, QPoint(item.left(), item.top() + 18),
                      makeFont(QStringLiteral("Times New Roman"), pointsToPixels(25), colors::kWarning),
                      QStringLiteral("Bad font file! "));
        drawFocus(painter, option);
    }
}

} // namespace typoscope
