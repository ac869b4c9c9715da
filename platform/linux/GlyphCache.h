#pragma once
// Rendered glyphs of installed faces (the interface's labels and notices),
// kept between paints so that drawing them again costs a look-up per glyph
// instead of a hinted load and a rasterisation. Bounded by a byte budget;
// the least recently drawn glyphs go first. Faces of loaded resources never
// come here: nothing of a list entry outlives its paint.
// Threading: user-interface thread only.

#include <QString>

#include <cstdint>
#include <map>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace typoscope {

class GlyphCache {
public:
    // Enough for the labels' glyphs at each of their quarter-pixel positions, many times.
    static constexpr std::size_t kDefaultBudget = 4 * 1024 * 1024;

    explicit GlyphCache(std::size_t budgetBytes = kDefaultBudget) : m_budget(budgetBytes) {}

    // A face as the contents of its file: the same path after the file
    // changed is another face.
    std::uint32_t faceId(const QString &path, int faceIndex, std::int64_t fileSize, std::int64_t mtime);

    // What the pixels depend on besides the glyph and its pen position:
    // one face at one size, load flags and style (as in Key).
    struct StrikeKey {
        std::uint32_t face = 0;
        std::int32_t charSize = 0;
        std::int32_t loadFlags = 0;
        std::uint8_t style = 0;
        bool operator==(const StrikeKey &) const = default;
    };
    // Everything the rasterised pixels depend on.
    struct Key {
        std::uint32_t face = 0;
        std::uint32_t glyph = 0;
        std::int32_t charSize = 0; // em height in 26.6 device pixels (size times device pixel ratio)
        std::int32_t loadFlags = 0;
        std::uint8_t style = 0;     // bit 0 emboldened, bit 1 slanted
        std::uint8_t subpixelX = 0; // pen position within its pixel, 1/64ths
        std::uint8_t subpixelY = 0;
        StrikeKey strike() const { return {face, charSize, loadFlags, style}; }
    };
    // Coverage rows, top first. left/top place the pixel block in FreeType's
    // y-up pixel grid relative to the pen's whole pixel: columns left ..
    // left + width - 1, rows top - 1 down to top - rows.
    struct Glyph {
        int left = 0;
        int top = 0;
        int width = 0;
        int rows = 0;
        std::vector<std::uint8_t> coverage;
    };

    // The glyphs of one strike, found once per line so that each glyph of
    // the line is then one probe of a small open-addressed table.
    class Strike {
    private:
        friend class GlyphCache;
        struct Entry {
            std::uint64_t key = 0;  // glyph and subpixel position
            std::uint64_t used = 0; // when it was last drawn
            Glyph glyph;
        };
        static std::uint64_t packed(const Key &key);
        // The slot of key, or of the free slot where it would go.
        std::size_t slotOf(std::uint64_t key) const;
        void rebuildSlots();
        std::vector<Entry> m_entries;
        std::vector<std::uint32_t> m_slots; // index + 1 into m_entries; 0 is free
    };
    Strike &strike(const StrikeKey &key);

    // nullptr when absent. key must be of strike (only its glyph and pen
    // position are looked at). The pointer lasts until the next insert or
    // clear; a strike lasts until the next clear.
    const Glyph *find(Strike &strike, const Key &key);
    const Glyph &insert(Strike &strike, const Key &key, Glyph glyph);
    const Glyph *find(const Key &key) { return find(strike(key.strike()), key); }
    const Glyph &insert(const Key &key, Glyph glyph) { return insert(strike(key.strike()), key, std::move(glyph)); }
    // Forgets every glyph and face (after the installed fonts changed).
    void clear();
    std::size_t bytes() const { return m_bytes; }

private:
    struct StrikeHash {
        std::size_t operator()(const StrikeKey &key) const;
    };
    // Drops the least recently drawn glyphs, keeping the one with key kept.
    void evict(const Strike &keptStrike, std::uint64_t kept);

    std::size_t m_budget;
    std::size_t m_bytes = 0;
    std::uint64_t m_clock = 0;
    // Node-based: a strike stays where it is while others are added.
    std::unordered_map<StrikeKey, Strike, StrikeHash> m_strikes;
    std::map<std::tuple<QString, int, std::int64_t, std::int64_t>, std::uint32_t> m_faces;
};

} // namespace typoscope
