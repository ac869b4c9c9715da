/*
 * Keeps drawn rows in a hash keyed on every input that affects their pixels. A counter stamps each
 * hit and insertion, so eviction can drop the least recently used entry. Byte usage is tracked
 * from image sizes on insert, replacement and eviction.
 */
#include "samples/SampleCache.h"

#include <QHashFunctions>

namespace typoscope {

bool SampleCacheKey::operator==(const SampleCacheKey &other) const
{
    // Equality covers exactly the fields qHash mixes in, so equal keys always hash alike.
    return path == other.path && fileSize == other.fileSize && modified == other.modified &&
           sampleSize == other.sampleSize && sampleText == other.sampleText && fontNames == other.fontNames &&
           foreground == other.foreground && background == other.background && selected == other.selected &&
           width == other.width && pixelRatio == other.pixelRatio && installedVersion == other.installedVersion;
}

size_t qHash(const SampleCacheKey &key, size_t seed)
{
    return qHashMulti(seed, key.path, key.fileSize, key.modified, key.sampleSize, key.sampleText, key.fontNames,
                      key.foreground, key.background, key.selected, key.width, key.pixelRatio, key.installedVersion);
}

const CachedSample *SampleCache::find(const SampleCacheKey &key, int rowHeight)
{
    const auto it = m_entries.find(key);
    if (it == m_entries.end())
        return nullptr;
    // A sample drawn shorter than the row cannot cover it, so it counts as a miss and its use is
    // not refreshed.
    if (it->sample.height < rowHeight)
        return nullptr;
    it->used = ++m_clock;
    return &it->sample;
}

void SampleCache::insert(const SampleCacheKey &key, CachedSample sample)
{
    const auto old = m_entries.find(key);
    if (old != m_entries.end()) {
        m_bytes -= old->sample.pixels.sizeInBytes();
        m_entries.erase(old);
    }
    m_bytes += sample.pixels.sizeInBytes();
    m_entries.insert(key, Slot{std::move(sample), ++m_clock});
    evict();
}

void SampleCache::evict()
{
    // At least one entry always survives, so a single sample over 64 MiB is still kept; with 161
    // entries, one pass removes the least recently used.
    while (m_entries.size() > 1 && (m_entries.size() > kMaxEntries || m_bytes > kMaxBytes)) {
        auto oldest = m_entries.begin();
        for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
            if (it->used < oldest->used)
                oldest = it;
        }
        m_bytes -= oldest->sample.pixels.sizeInBytes();
        m_entries.erase(oldest);
    }
}

void SampleCache::clear()
{
    m_entries.clear();
    m_bytes = 0;
}

} // namespace typoscope
