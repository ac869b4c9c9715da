#pragma once
// Draws one entry of the samples list: loads its file for the length of the
// paint, resolves its names, classifies it, draws the label line, the icon and
// the sample line in the file's own face, records the row's new height, and
// unloads the file. The drawn row is kept in the list's sample cache, so the
// next paint of an unchanged entry copies its pixels (and still records its
// sample face as the last one). Threading: user-interface thread.

#include "platform/Files.h"
#include "samples/SampleCache.h"

#include <QColor>
#include <QHash>
#include <QImage>
#include <QStyledItemDelegate>

#include <array>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

namespace typoscope {

class InstalledFontTable;
class Platform;
class SamplesList;

// The live settings read on every paint.
struct SampleSettings {
    std::function<int()> sampleSize;
    std::function<QString()> sampleText;
    std::function<bool()> fontNames; // the "Font Names.." toggle
    std::function<QColor()> foreground;
    std::function<QColor()> background;
};

class SampleDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    SampleDelegate(Platform &platform, const InstalledFontTable &installedFonts, SampleSettings settings,
                   QString &lastSampleFace, SamplesList &list);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

    // Off: every paint draws straight onto the list, as without a cache.
    void setCacheEnabled(bool enabled) { m_cacheEnabled = enabled; }
    // Every pixel of a painted row is set, so nothing under it shows.
    bool paintsOpaqueRows() const;
    // The list's paint is over: the next one reads each file's size and time again.
    void endPaintTurn() const { m_turnStamps.clear(); }

private:
    struct Drawn {
        int height = -1; // the row height the drawing asks for, -1 for none
        bool recordedFace = false;
        // Where the drawing put anything but the row's colour (logical
        // pixels): the top line (label, icon) and the line under it apart,
        // so that the blank beside the shorter one is filled, not copied.
        std::array<QRect, 2> ink;
    };
    // filled: item is all the row's colour already (selected or not).
    Drawn drawEntry(QPainter &painter, const QRect &item, bool selected, int row, bool filled = false) const;
    // The row as kept; window: the painter of the list's paint, onto which
    // the row may be drawn in place at area (then drawnInPlace is set).
    const CachedSample *drawnRow(int row, int width, int rowHeight, bool selected, qreal pixelRatio,
                                 QPainter *window = nullptr, const QRect &area = {},
                                 bool *drawnInPlace = nullptr) const;
    // Draws a row onto the window's pixels at place (device pixels, at area
    // in the painter's) and keeps it from there.
    const CachedSample *drawnOnWindow(QPainter &window, const QRect &area, const QImage &pixels, const QRect &place,
                                      int row, bool selected, const SampleCacheKey &key) const;
    SampleCacheKey cacheKey(int row, int width, bool selected, qreal pixelRatio) const;
    std::optional<FileStamp> turnStamp(const QString &path) const;

    Platform &m_platform;
    const InstalledFontTable &m_installedFonts;
    SampleSettings m_settings;
    QString &m_lastSampleFace;
    SamplesList &m_list;
    bool m_cacheEnabled = true;
    mutable QImage m_canvas;
    mutable bool m_canvasInUse = false;
    // What the canvas holds after a row: all colour up to size, but for ink
    // inside the ink boxes. Forgotten when the canvas is made anew.
    struct CanvasState {
        QRgb colour = 0; // never a row's colour, which is opaque: nothing known
        QSize size;
        std::array<QRect, 2> ink;
    };
    mutable CanvasState m_canvasState;
    // A row measured for a key press or a layout is painted right after:
    // both read the file's stamp once. Kept until the list's paint ends, and
    // never longer than kTurnStampLife, for a measure no paint follows.
    mutable QHash<QString, std::optional<FileStamp>> m_turnStamps;
    mutable std::chrono::steady_clock::time_point m_turnStarted;
};

} // namespace typoscope
