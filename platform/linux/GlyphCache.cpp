/*
 * Caches rendered glyph coverage under a byte budget, keyed by face, size, load flags, style,
 * glyph and subpixel position. Faces become small ids by path, index, size and modification time.
 * Glyphs are grouped per strike, and each strike is an entry vector plus an open-addressed table
 * of entry indices. find and insert stamp entries from one shared clock, and an insert that takes
 * the total over budget makes evict drop the oldest glyphs of every strike down to three quarters
 * of the budget, then compact the entries and rebuild the tables.
 */
#include "platform/linux/GlyphCache.h"

#include <algorithm>
#include <utility>

namespace typoscope {
namespace {

// What an entry costs beside its pixels: its slot and bookkeeping.
constexpr std::size_t kEntryOverhead = 128;

std::size_t cost(const GlyphCache::Glyph &glyph)
{
    // A glyph with 120 coverage bytes counts 120 + 128 = 248.
    return glyph.coverage.size() + kEntryOverhead;
}

} // namespace

std::size_t GlyphCache::StrikeHash::operator()(const StrikeKey &key) const
{
    // Folds each field into the face id with an xor, a multiply and a shift back of the high bits.
    std::uint64_t h = key.face;
    for (std::uint64_t part : {std::uint64_t(std::uint32_t(key.charSize)), std::uint64_t(std::uint32_t(key.loadFlags)),
                               std::uint64_t(key.style)})
        h = (h ^ part) * 0x100000001B3ULL + (h >> 29);
    return static_cast<std::size_t>(h);
}

std::uint64_t GlyphCache::Strike::packed(const Key &key)
{
    // The glyph sits in bits 16 and up, and subpixel X and Y take a byte each: glyph 5 at x 16, y
    // 0 packs to 0x51000.
    return std::uint64_t(key.glyph) << 16 | std::uint64_t(key.subpixelX) << 8 | key.subpixelY;
}

std::size_t GlyphCache::Strike::slotOf(std::uint64_t key) const
{
    // Fibonacci hashing spreads glyph numbers and positions over the table;
    // linear probing keeps a miss within a cache line or two.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 32) & mask;
    // The table is never more than half full, so probing always reaches a free slot. The mask
    // relies on rebuildSlots keeping the size a power of two.
    while (m_slots[slot] != 0 && m_entries[m_slots[slot] - 1].key != key)
        slot = (slot + 1) & mask;
    return slot;
}

void GlyphCache::Strike::rebuildSlots()
{
    // At least twice the entries, starting from 16: 20 entries give 64 slots.
    std::size_t size = 16;
    while (size < 2 * m_entries.size())
        size *= 2;
    m_slots.assign(size, 0);
    for (std::size_t i = 0; i < m_entries.size(); ++i)
        m_slots[slotOf(m_entries[i].key)] = static_cast<std::uint32_t>(i + 1);
}

std::uint32_t GlyphCache::faceId(const QString &path, int faceIndex, std::int64_t fileSize, std::int64_t mtime)
{
    // A new key gets the next id counting from 1, so 0 is never an id, and a known key keeps its
    // id. Only clear removes faces, so ids stay distinct until then.
    const auto [it, added] =
        m_faces.try_emplace({path, faceIndex, fileSize, mtime}, static_cast<std::uint32_t>(m_faces.size() + 1));
    return it->second;
}

GlyphCache::Strike &GlyphCache::strike(const StrikeKey &key)
{
    // operator[] makes an empty strike on first use; giving it slots here lets find probe without
    // checking the table size.
    Strike &found = m_strikes[key];
    if (found.m_slots.empty())
        found.rebuildSlots();
    return found;
}

const GlyphCache::Glyph *GlyphCache::find(Strike &strike, const Key &key)
{
    // slotOf lands on the key's slot or on a free one, and a 0 there means absent.
    const std::uint32_t slot = strike.m_slots[strike.slotOf(Strike::packed(key))];
    if (slot == 0)
        return nullptr;
    Strike::Entry &entry = strike.m_entries[slot - 1];
    // A hit counts as a use, which keeps it from the next eviction.
    entry.used = ++m_clock;
    return &entry.glyph;
}

const GlyphCache::Glyph &GlyphCache::insert(Strike &strike, const Key &key, Glyph glyph)
{
    const std::uint64_t packed = Strike::packed(key);
    const std::size_t added = cost(glyph);
    std::size_t slot = strike.slotOf(packed);
    // A new key is appended. Once the entries outnumber half the slots, the table is rebuilt,
    // which moves keys, so the slot is looked up again.
    if (strike.m_slots[slot] == 0) {
        strike.m_entries.push_back({packed, 0, {}});
        if (2 * strike.m_entries.size() > strike.m_slots.size()) {
            strike.rebuildSlots();
            slot = strike.slotOf(packed);
        } else {
            strike.m_slots[slot] = static_cast<std::uint32_t>(strike.m_entries.size());
        }
    } else {
        // Replacing a glyph first takes its old cost off the total.
        m_bytes -= cost(strike.m_entries[strike.m_slots[slot] - 1].glyph);
    }
    Strike::Entry *entry = &strike.m_entries[strike.m_slots[slot] - 1];
    entry->glyph = std::move(glyph);
    entry->used = ++m_clock;
    m_bytes += added;
    if (m_bytes > m_budget) {
        // Eviction compacts the entry vectors, so the entry is found again by its key; the glyph
        // just inserted is never among the evicted.
        evict(strike, packed);
        entry = &strike.m_entries[strike.m_slots[strike.slotOf(packed)] - 1];
    }
    return entry->glyph;
}

void GlyphCache::evict(const Strike &keptStrike, std::uint64_t kept)
{
    // Down to three quarters of the budget at once, so that a full cache
    // does not sort its glyphs again for every glyph it takes in.
    struct Aged {
        std::uint64_t used;
        Strike *strike;
        std::size_t index;
    };
    std::vector<Aged> byAge;
    for (auto &[strikeKey, strike] : m_strikes) {
        for (std::size_t i = 0; i < strike.m_entries.size(); ++i) {
            // Every glyph except the one just inserted is a candidate.
            if (&strike != &keptStrike || strike.m_entries[i].key != kept)
                byAge.push_back({strike.m_entries[i].used, &strike, i});
        }
    }
    std::sort(byAge.begin(), byAge.end(), [](const Aged &a, const Aged &b) { return a.used < b.used; });
    // A 4 MiB budget evicts down to 3 MiB.
    const std::size_t target = m_budget - m_budget / 4;
    for (const Aged &aged : byAge) {
        if (m_bytes <= target)
            break;
        Glyph &dropped = aged.strike->m_entries[aged.index].glyph;
        m_bytes -= cost(dropped);
        // Entries are only marked here, because erasing them now would shift the indices that
        // byAge still holds.
        dropped.rows = -1; // marked: compacted away below
        dropped.coverage = {};
    }
    // A strike that lost entries gets a new slot table, since its slots hold entry indices.
    for (auto &[strikeKey, strike] : m_strikes) {
        const auto gone = std::remove_if(strike.m_entries.begin(), strike.m_entries.end(),
                                         [](const Strike::Entry &entry) { return entry.glyph.rows < 0; });
        if (gone != strike.m_entries.end()) {
            strike.m_entries.erase(gone, strike.m_entries.end());
            strike.rebuildSlots();
        }
    }
}

void GlyphCache::clear()
{
    // Faces go with the strikes, so ids restarting from 1 never meet glyphs stored under an old
    // id.
    m_strikes.clear();
    m_faces.clear();
    m_bytes = 0;
}

} // namespace typoscope
