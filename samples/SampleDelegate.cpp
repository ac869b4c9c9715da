#include "samples/SampleDelegate.h"

#include "platform/Files.h"
#include "platform/Platform.h"
#include "samples/Classification.h"
#include "samples/FaceResolution.h"
#include "samples/FontEntryModel.h"
#include "samples/SampleIcons.h"
#include "samples/SampleRules.h"
#include "samples/SamplesList.h"
#include "samples/WindowPixels.h"
#include "sources/InstalledFontTable.h"

#include <QPainter>
#include <QStyle>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace typoscope {
namespace {

// The list's own font: Tahoma, 11 pixels high.
constexpr int kListFontPixels = 11;
// How long a file's stamp read for one paint may serve it.
constexpr auto kTurnStampLife = std::chrono::milliseconds(100);
// Fresh rows are drawn on a canvas kept up to this size.
constexpr qsizetype kKeptCanvasBytes = qsizetype(16) << 20;

TextFont makeFont(const QString &face, int pixelHeight, const QColor &color)
{
    TextFont font;
    font.face = face;
    font.pixelHeight = pixelHeight;
    font.color = color;
    return font;
}

bool showsFocus(const QStyleOptionViewItem &option)
{
    return (option.state & QStyle::State_HasFocus) && (option.state & QStyle::State_Selected);
}

void drawFocus(QPainter &painter, const QStyleOptionViewItem &option)
{
    if (!showsFocus(option))
        return;
    painter.save();
    QPen pen(Qt::black, 1, Qt::DotLine);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(option.rect.adjusted(0, 0, -1, -1));
    painter.restore();
}

// Lines [top, bottom) of a drawn row whose ink ends before right (device pixels).
struct DeviceBand {
    int top = 0;
    int bottom = 0;
    int right = 0;
};

// The lines of a row within size that hold ink, as bands reaching from the
// row's left edge to the ink's right edge, rounded out to whole logical
// pixels; ink boxes sharing a line make one band.
std::vector<DeviceBand> inkBands(std::array<QRect, 2> ink, QSize size, int ratio)
{
    const auto roundUp = [ratio](int value) { return (value + ratio - 1) / ratio * ratio; };
    std::sort(ink.begin(), ink.end(), [](const QRect &a, const QRect &b) { return a.top() < b.top(); });
    std::vector<DeviceBand> bands;
    for (const QRect &box : ink) {
        const QRect kept = box & QRect(QPoint(0, 0), size);
        if (kept.isEmpty())
            continue;
        const DeviceBand band{kept.top() / ratio * ratio, std::min(size.height(), roundUp(kept.bottom() + 1)),
                              std::min(size.width(), roundUp(kept.right() + 1))};
        if (!bands.empty() && band.top < bands.back().bottom) {
            bands.back().bottom = std::max(bands.back().bottom, band.bottom);
            bands.back().right = std::max(bands.back().right, band.right);
        } else {
            bands.push_back(band);
        }
    }
    return bands;
}

// A row's ink boxes (logical pixels, from the row's top left) in device
// pixels, within the row's pixels.
std::array<QRect, 2> deviceInk(const std::array<QRect, 2> &ink, int ratio, QSize pixels)
{
    std::array<QRect, 2> device;
    for (std::size_t i = 0; i < ink.size(); ++i)
        device[i] = QRect(ink[i].topLeft() * ratio, ink[i].size() * ratio) & QRect(QPoint(0, 0), pixels);
    return device;
}

// Keeps the bands' lines (device pixels) of the row drawn at origin in
// source, one under another; false when there is no memory for them.
bool keepBands(CachedSample &fresh, const std::vector<DeviceBand> &bands, const QImage &source, QPoint origin,
               QImage::Format format, int ratio)
{
    int columns = 0, lines = 0;
    for (const DeviceBand &band : bands) {
        columns = std::max(columns, band.right);
        lines += band.bottom - band.top;
    }
    fresh.pixels = QImage(columns, lines, format);
    if (fresh.pixels.isNull() && lines > 0)
        return false;
    fresh.pixels.setDevicePixelRatio(ratio);
    fresh.bands.clear();
    int line = 0;
    for (const DeviceBand &band : bands) {
        const int from = origin.y() + band.top;
        for (int y = 0; y < band.bottom - band.top; ++y)
            std::memcpy(fresh.pixels.scanLine(line + y),
                        reinterpret_cast<const QRgb *>(source.constScanLine(from + y)) + origin.x(),
                        std::size_t(band.right) * 4);
        fresh.bands.push_back({band.top / ratio, band.bottom / ratio, band.right / ratio, line});
        line += band.bottom - band.top;
    }
    return true;
}

// A kept row at area: its bands copied, the blank around them filled.
void paintKept(QPainter &painter, const QRect &area, const CachedSample &drawn)
{
    const qreal kept = drawn.pixels.devicePixelRatio();
    const QColor blank = QColor::fromRgba(drawn.blank);
    int done = 0;
    for (const KeptBand &band : drawn.bands) {
        const int top = std::min(band.top, area.height());
        const int bottom = std::min(band.bottom, area.height());
        if (top >= bottom)
            break;
        if (top > done)
            painter.fillRect(QRect(area.left(), area.top() + done, area.width(), top - done), blank);
        const int right = std::min(area.width(), band.right);
        if (right > 0)
            painter.drawImage(QPointF(area.left(), area.top() + top), drawn.pixels,
                              QRectF(QPointF(0, band.source), QSizeF(right, bottom - top) * kept));
        if (right < area.width())
            painter.fillRect(QRect(area.left() + right, area.top() + top, area.width() - right, bottom - top), blank);
        done = bottom;
    }
    if (done < area.height())
        painter.fillRect(QRect(area.left(), area.top() + done, area.width(), area.height() - done), blank);
}

} // namespace

SampleDelegate::SampleDelegate(Platform &platform, const InstalledFontTable &installedFonts, SampleSettings settings,
                               QString &lastSampleFace, SamplesList &list)
    : QStyledItemDelegate(&list), m_platform(platform), m_installedFonts(installedFonts),
      m_settings(std::move(settings)), m_lastSampleFace(lastSampleFace), m_list(list)
{}

QSize SampleDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &index) const
{
    const int row = index.row();
    FontEntryModel &model = m_list.entries();
    if (m_cacheEnabled && !model.rowDrawn(row)) {
        // The view asks only the rows it is about to show. Drawing the entry
        // now gives its first paint its own height, so it is painted once.
        const int width = m_list.columnWidth(0) > 0 ? m_list.columnWidth(0) : m_list.viewport()->width();
        const bool selected =
            (m_list.selectionModel() && m_list.selectionModel()->isSelected(index)) || m_list.expectedCaret(row);
        drawnRow(row, width, model.rowHeight(row), selected, m_list.viewport()->devicePixelRatioF());
    }
    return QSize(1, model.rowHeight(row));
}

bool SampleDelegate::paintsOpaqueRows() const
{
    // Each row starts filled with the list's colour or the selection's.
    return m_settings.background().alpha() == 255 && colors::kSelectedBackground.alpha() == 255;
}

SampleCacheKey SampleDelegate::cacheKey(int row, int width, bool selected, qreal pixelRatio) const
{
    SampleCacheKey key;
    key.path = m_list.entries().entry(row);
    if (const std::optional<FileStamp> stamp = turnStamp(key.path)) {
        key.fileSize = stamp->size;
        key.modified = stamp->modifiedNs;
    }
    key.sampleSize = m_settings.sampleSize();
    key.sampleText = m_settings.sampleText();
    key.fontNames = m_settings.fontNames();
    key.foreground = m_settings.foreground().rgba();
    key.background = m_settings.background().rgba();
    key.selected = selected;
    key.width = width;
    key.pixelRatio = pixelRatio;
    key.installedVersion = m_installedFonts.version();
    return key;
}

std::optional<FileStamp> SampleDelegate::turnStamp(const QString &path) const
{
    const auto now = std::chrono::steady_clock::now();
    if (m_turnStamps.isEmpty() || now - m_turnStarted > kTurnStampLife) {
        m_turnStamps.clear();
        m_turnStarted = now;
    }
    const auto known = m_turnStamps.constFind(path);
    if (known != m_turnStamps.cend())
        return *known;
    const std::optional<FileStamp> stamp = fileStamp(path);
    m_turnStamps.insert(path, stamp);
    return stamp;
}

const CachedSample *SampleDelegate::drawnOnWindow(QPainter &window, const QRect &area, const QImage &pixels,
                                                  const QRect &place, int row, bool selected,
                                                  const SampleCacheKey &key) const
{
    window.save();
    window.setClipRect(area, Qt::IntersectClip);
    const Drawn drawn = drawEntry(window, area, selected, row);
    window.restore();
    const int ratio = place.width() / area.width();
    std::array<QRect, 2> ink = drawn.ink;
    for (QRect &box : ink)
        box.translate(-area.topLeft());
    ink = deviceInk(ink, ratio, place.size());
    CachedSample fresh;
    fresh.drawnHeight = drawn.height;
    fresh.recordedFace = drawn.recordedFace;
    fresh.sampleFace = m_lastSampleFace;
    fresh.height = area.height();
    fresh.blank = (selected ? colors::kSelectedBackground : m_settings.background()).rgb();
    SampleCache &cache = m_list.sampleCache();
    const CachedSample *kept = nullptr;
    if (keepBands(fresh, inkBands(ink, place.size(), ratio), pixels, place.topLeft(), QImage::Format_RGB32, ratio)) {
        cache.insert(key, std::move(fresh));
        kept = cache.find(key, area.height());
    }
    // Applies at the list's next layout, as a list box's item height does.
    if (drawn.height >= 0 && m_list.entries().setRowHeight(row, drawn.height))
        m_list.rowHeightChanged(row);
    return kept;
}

const CachedSample *SampleDelegate::drawnRow(int row, int width, int rowHeight, bool selected, qreal pixelRatio,
                                             QPainter *window, const QRect &area, bool *drawnInPlace) const
{
    if (width <= 0 || rowHeight <= 0)
        return nullptr;
    SampleCache &cache = m_list.sampleCache();
    const SampleCacheKey key = cacheKey(row, width, selected, pixelRatio);
    const CachedSample *found = cache.find(key, rowHeight);
    // A row of known height drawn for a paint goes straight onto the window,
    // and is kept from there: no canvas to clear, and one copy fewer.
    if (!found && window && paintsOpaqueRows() && m_list.entries().rowDrawn(row)) {
        QRect place;
        const QImage *pixels = windowPixels(*window, area, place);
        if (pixels && place.size() == area.size() * pixelRatio) {
            *drawnInPlace = true;
            return drawnOnWindow(*window, area, *pixels, place, row, selected, key);
        }
    }
    if (!found) {
        CachedSample fresh;
        // Opaque rows are kept without alpha, so the list copies them rather than blends.
        const QImage::Format format = paintsOpaqueRows() ? QImage::Format_RGB32 : QImage::Format_ARGB32_Premultiplied;
        auto drawAt = [&](int height) {
            const QSize pixels = QSize(width, height) * pixelRatio;
            // Drawn on a canvas kept between rows (no allocation, and its
            // pixels stay in the processor's cache), then only the inked
            // columns are kept.
            // A drawing that paints the list again from inside (none should)
            // gets a canvas of its own.
            QImage nested;
            QImage &store = m_canvasInUse ? nested : m_canvas;
            CanvasState noState;
            CanvasState &clean = &store == &m_canvas ? m_canvasState : noState;
            if (store.width() < pixels.width() || store.height() < pixels.height() || store.format() != format) {
                clean = {};
                store = QImage(pixels.expandedTo(store.size()), format);
                if (store.isNull())
                    return false;
            }
            const bool wasInUse = std::exchange(m_canvasInUse, true);
            Drawn drawn;
            struct Release {
                bool &inUse;
                bool was;
                QImage &store;
                CanvasState &clean;
                ~Release()
                {
                    inUse = was;
                    // A very tall row's canvas is not held on to.
                    if (store.sizeInBytes() > kKeptCanvasBytes) {
                        store = QImage();
                        clean = {};
                    }
                }
            } release{m_canvasInUse, wasInUse, store, clean};
            // An opaque row is filled whole by its drawing and drawn on the
            // canvas itself, which keeps its paint engine between rows; with
            // a fractional pixel ratio (an edge pixel left over) or
            // translucent, on a view of the row's size filled with the
            // list's colour.
            const bool opaque = format == QImage::Format_RGB32 && pixelRatio == std::floor(pixelRatio);
            QImage view;
            QImage *target = &store;
            if (opaque) {
                store.setDevicePixelRatio(pixelRatio);
            } else {
                view = QImage(store.bits(), pixels.width(), pixels.height(), store.bytesPerLine(), format);
                view.setDevicePixelRatio(pixelRatio);
                view.fill(m_settings.background());
                target = &view;
            }
            // The kept canvas is all the row's colour but for the last row's
            // ink: clearing that ink costs less than filling the whole row.
            const QRgb rowColour = (selected ? colors::kSelectedBackground : m_settings.background()).rgb();
            const bool onCanvas = opaque && &store == &m_canvas;
            const bool filled = onCanvas && clean.colour == rowColour && clean.size.width() == pixels.width() &&
                                clean.size.height() >= pixels.height();
            if (filled) {
                for (const QRect &ink : clean.ink) {
                    for (int y = ink.top(); y <= ink.bottom(); ++y)
                        std::fill_n(reinterpret_cast<QRgb *>(store.scanLine(y)) + ink.left(), ink.width(), rowColour);
                }
            }
            clean = {};
            {
                QPainter painter(target);
                painter.setClipRect(QRect(0, 0, width, height));
                drawn = drawEntry(painter, QRect(0, 0, width, height), selected, row, filled);
                fresh.drawnHeight = drawn.height;
                fresh.recordedFace = drawn.recordedFace;
                fresh.sampleFace = m_lastSampleFace;
            }
            const QImage &canvas = *target;
            // Drawn taller than it turned out to be: the rows below are cut off.
            const int kept = std::max(rowHeight, std::min(height, fresh.drawnHeight >= 0 ? fresh.drawnHeight : height));
            const int keptLines = std::min(pixels.height(), (QSize(width, kept) * pixelRatio).height());
            fresh.height = qRound(keptLines / pixelRatio);
            // The kept lines, in device pixels: only the inked ones of an
            // opaque row, and those only up to their ink's right edge.
            if (!opaque) {
                if (!keepBands(fresh, {{0, keptLines, pixels.width()}}, canvas, QPoint(0, 0), format, 1))
                    return false;
                fresh.pixels.setDevicePixelRatio(pixelRatio);
                fresh.bands = {KeptBand{0, fresh.height, width, 0}};
                fresh.blank = 0;
                return true;
            }
            const int ratio = static_cast<int>(pixelRatio);
            const std::array<QRect, 2> ink = deviceInk(drawn.ink, ratio, pixels);
            fresh.blank = rowColour;
            // Every drawn line's ink, kept or cut off, for the next row to clear.
            if (onCanvas)
                clean = {rowColour, pixels, ink};
            return keepBands(fresh, inkBands(ink, QSize(pixels.width(), keptLines), ratio), canvas, QPoint(0, 0),
                             format, ratio);
        };
        // A row not drawn yet has only its measured height: drawn at the
        // height most samples of this size fit, so that a taller one is
        // rarely drawn twice.
        int height = rowHeight;
        if (!m_list.entries().rowDrawn(row))
            height = std::max(rowHeight,
                              std::min(2 * rowHeight, drawnItemHeight(2 * samplePixelHeight(m_settings.sampleSize()))));
        if (!drawAt(height))
            return nullptr;
        // A sample taller than that was cut: draw it again at its own height.
        if (fresh.drawnHeight > height && !drawAt(fresh.drawnHeight))
            return nullptr;
        cache.insert(key, std::move(fresh));
        found = cache.find(key, rowHeight);
        if (!found)
            return nullptr;
    } else if (found->recordedFace) {
        m_lastSampleFace = found->sampleFace;
    }
    if (found->drawnHeight >= 0 && m_list.entries().setRowHeight(row, found->drawnHeight) && window)
        m_list.rowHeightChanged(row);
    return found;
}

void SampleDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const int row = index.row();
    const bool selected = option.state & QStyle::State_Selected;
    if (!m_cacheEnabled) {
        painter->save();
        painter->setClipRect(option.rect, Qt::IntersectClip);
        const Drawn drawn = drawEntry(*painter, option.rect, selected, row);
        drawFocus(*painter, option);
        painter->restore();
        // Applies at the list's next layout, as a list box's item height does.
        if (drawn.height >= 0 && m_list.entries().setRowHeight(row, drawn.height))
            m_list.rowHeightChanged(row);
        return;
    }
    const qreal ratio = painter->device()->devicePixelRatioF();
    bool drawnInPlace = false;
    const CachedSample *drawn =
        drawnRow(row, option.rect.width(), option.rect.height(), selected, ratio, painter, option.rect, &drawnInPlace);
    if (!drawn && !drawnInPlace) {
        // The list left this row's background to it.
        painter->fillRect(option.rect, m_list.viewport()->palette().brush(m_list.viewport()->backgroundRole()));
        return;
    }
    if (!drawnInPlace)
        paintKept(*painter, option.rect, *drawn);
    if (!showsFocus(option))
        return;
    painter->save();
    painter->setClipRect(option.rect, Qt::IntersectClip);
    drawFocus(*painter, option);
    painter->restore();
}

SampleDelegate::Drawn SampleDelegate::drawEntry(QPainter &painter, const QRect &item, bool selected, int row,
                                                bool filled) const
{
    Drawn drawn;
    FontServices &fonts = m_platform.fonts();
    const QRect sampleRect(item.left(), item.top() + kNominalItemHeight + 4, item.width(),
                           std::max(0, item.height() - kNominalItemHeight - 4));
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
            fonts.textOut(painter, item.topLeft(), makeFont(QStringLiteral("Tahoma"), kListFontPixels, listText), path,
                          &drawn.ink[0]);
            const int h = fonts.drawText(
                painter, sampleRect, makeFont(QStringLiteral("Times New Roman"), pointsToPixels(20), colors::kWarning),
                QStringLiteral("File is bad or path does not exists"), &drawn.ink[1]);
            drawn.height = drawnItemHeight(h);
            return drawn;
        }

        if (!filled)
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
                      labelText(parts, names.description, names.face, names.family, status), &drawn.ink[0]);

        TextFont sampleFont = makeFont(labelFace, samplePixelHeight(m_settings.sampleSize()), m_settings.foreground());
        const SampleFace sample = ResolveSampleFace(m_platform, names, entry, labelFace, m_lastSampleFace);
        drawn.recordedFace = true;
        sampleFont.face = sample.face;

        const QImage icon = sampleIcon(sample.iconIndex, painter.device()->devicePixelRatioF());
        const QRect iconRect(QPoint(item.left() - 1, item.top()), QSize(14, 14));
        painter.drawImage(iconRect.topLeft(), icon, QRect(QPoint(0, 0), iconRect.size() * icon.devicePixelRatio()));
        drawn.ink[0] |= iconRect;

        if (selected) {
            sampleFont.color = colors::kSelectedText;
            painter.fillRect(sampleRect, colors::kSelectedBackground);
        }
        const QString text =
            sampleLineText(m_settings.fontNames(), m_settings.sampleText(), names.description, names.face);
        const int h = fonts.drawText(painter, sampleRect, sampleFont, text, &drawn.ink[1]);
        drawn.height = drawnItemHeight(h);
    } catch (...) {
        // A bad file ends its own entry, silently; the rest of the list paints on.
        painter.fillRect(item, brush);
        fonts.textOut(painter, item.topLeft(),
                      makeFont(QStringLiteral("Times New Roman"), pointsToPixels(10), listText), path, &drawn.ink[0]);
        fonts.textOut(painter, QPoint(item.left(), item.top() + 18),
                      makeFont(QStringLiteral("Times New Roman"), pointsToPixels(25), colors::kWarning),
                      QStringLiteral("Bad font file! "), &drawn.ink[1]);
    }
    return drawn;
}

} // namespace typoscope
