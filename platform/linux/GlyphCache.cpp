#include "platform/linux/GlyphCache.h"

namespace typoscope {
namespace {

// What an entry costs beside its pixels: list node, hash node, bookkeeping.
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
    const auto found = m_index.find(key);
    if (found == m_index.end())
        return nullptr;
    m_recent.splice(m_recent.begin(), m_recent, found->second);
    return &found->second->glyph;
}

const GlyphCache::Glyph &GlyphCache::insert(const Key &key, Glyph glyph)
{
    if (const auto found = m_index.find(key); found != m_index.end()) {
        m_bytes -= cost(found->second->glyph);
        m_recent.erase(found->second);
        m_index.erase(found);
    }
    m_bytes += cost(glyph);
    m_recent.push_front({key, std::move(glyph)});
    m_index.emplace(key, m_recent.begin());
    while (m_bytes > m_budget && m_recent.size() > 1) {
        m_bytes -= cost(m_recent.back().glyph);
        m_index.erase(m_recent.back().key);
        m_recent.pop_back();
    }
    return m_recent.front().glyph;
}

void GlyphCache::clear()
{
    m_index.clear();
    m_recent.clear();
    m_faces.clear();
    m_bytes = 0;
}

} // namespace typoscope
