#include "platform/linux/GlyphCache.h"

#include <algorithm>
#include <utility>

namespace typoscope {
namespace {

// What an entry costs beside its pixels: its hash node and bookkeeping.
constexpr std::size_t kEntryOverhead = 128;

std::size_t cost(const GlyphCache::Glyph &glyph)
{
    return glyph.coverage.size() + kEntryOverhead;
}

} // namespace

std::size_t GlyphCache::KeyHash::operator()(const Key &key) const
{
    std::uint64_t h = key.face;
    for (std::uint64_t part : {std::uint64_t(key.glyph), std::uint64_t(std::uint32_t(key.charSize)),
                               std::uint64_t(std::uint32_t(key.loadFlags)),
                               std::uint64_t(key.style) << 16 | std::uint64_t(key.subpixelX) << 8 | key.subpixelY})
        h = (h ^ part) * 0x100000001B3ULL + (h >> 29);
    return static_cast<std::size_t>(h);
}

std::uint32_t GlyphCache::faceId(const QString &path, int faceIndex, std::int64_t fileSize, std::int64_t mtime)
{
    const auto [it, added] =
        m_faces.try_emplace({path, faceIndex, fileSize, mtime}, static_cast<std::uint32_t>(m_faces.size() + 1));
    return it->second;
}

const GlyphCache::Glyph *GlyphCache::find(const Key &key)
{
    const auto found = m_entries.find(key);
    if (found == m_entries.end())
        return nullptr;
    found->second.used = ++m_clock;
    return &found->second.glyph;
}

const GlyphCache::Glyph &GlyphCache::insert(const Key &key, Glyph glyph)
{
    const std::size_t added = cost(glyph);
    auto [it, fresh] = m_entries.try_emplace(key);
    if (!fresh)
        m_bytes -= cost(it->second.glyph);
    it->second.glyph = std::move(glyph);
    it->second.used = ++m_clock;
    m_bytes += added;
    if (m_bytes > m_budget) {
        evict(key);
        it = m_entries.find(key);
    }
    return it->second.glyph;
}

void GlyphCache::evict(const Key &kept)
{
    // Down to three quarters of the budget at once, so that a full cache
    // does not sort its glyphs again for every glyph it takes in.
    std::vector<std::pair<std::uint64_t, Key>> byAge;
    byAge.reserve(m_entries.size());
    for (const auto &[key, entry] : m_entries) {
        if (!(key == kept))
            byAge.emplace_back(entry.used, key);
    }
    std::sort(byAge.begin(), byAge.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    const std::size_t target = m_budget - m_budget / 4;
    for (const auto &[used, key] : byAge) {
        if (m_bytes <= target)
            break;
        const auto found = m_entries.find(key);
        m_bytes -= cost(found->second.glyph);
        m_entries.erase(found);
    }
}

void GlyphCache::clear()
{
    m_entries.clear();
    m_faces.clear();
    m_bytes = 0;
}

} // namespace typoscope
