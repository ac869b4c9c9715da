#pragma once
// The drawn pixels of recently painted sample entries, so that a row the list
// paints again (scrolling back, a relayout, an expose) is copied rather than
// loaded, resolved, classified and drawn again. An entry is valid only for the
// same file (path, size, modification time), the same drawing settings, the
// same selected state, row width, pixel ratio and installed-font table; any of
// them changing makes a different key, so the entry is drawn fresh.
// Bounded to a few screens of rows. Threading: user-interface thread.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>
#include <QVarLengthArray>

#include <cstdint>

namespace typoscope {

struct SampleCacheKey {
    QString path;
    qint64 fileSize = -1;
    qint64 modified = 0; // nanoseconds since the epoch; 0 for a missing file
    int sampleSize = 0;
    QString sampleText;
    bool fontNames = false;
    QRgb foreground = 0;
    QRgb background = 0;
    bool selected = false;
    int width = 0;
    qreal pixelRatio = 1;
    int installedVersion = 0;

    bool operator==(const SampleCacheKey &other) const;
};
size_t qHash(const SampleCacheKey &key, size_t seed = 0);

// Lines of a kept row (logical pixels, [top, bottom)) whose pixels from the
// row's left edge up to right are kept, from line source of the kept image.
struct KeptBand {
    int top = 0;
    int bottom = 0;
    int right = 0;
    int source = 0; // device pixels
};

struct CachedSample {
    // The inked bands one under another; the rest of the row is all blank, which
    // a paint fills, as that costs less than copying it. A row kept whole
    // (translucent, or at a fractional pixel ratio) is one band.
    QImage pixels;
    QVarLengthArray<KeptBand, 2> bands;
    int height = 0;       // the lines it covers (logical pixels), at least the row it was drawn for
    int drawnHeight = -1; // the row height the drawing asked for; -1 when it asked none
    QString sampleFace;   // what the drawing recorded as the last sample face
    bool recordedFace = false;
    QRgb blank = 0;
};

class SampleCache {
public:
    // The entry for key whose pixels cover a row of the given height.
    const CachedSample *find(const SampleCacheKey &key, int rowHeight);
    void insert(const SampleCacheKey &key, CachedSample sample);
    void clear();
    int size() const { return static_cast<int>(m_entries.size()); }

    // A few screens of rows, and no more than this many bytes of pixels.
    static constexpr int kMaxEntries = 160;
    static constexpr qint64 kMaxBytes = qint64(64) << 20;

private:
    struct Slot {
        CachedSample sample;
        std::uint64_t used = 0;
    };
    void evict();

    QHash<SampleCacheKey, Slot> m_entries;
    std::uint64_t m_clock = 0;
    qint64 m_bytes = 0;
};

} // namespace typoscope
