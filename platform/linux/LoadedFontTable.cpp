/*
 * Keeps a load-order list of font files opened through FreeType, keyed by the exact load name. add
 * either raises the count of an entry already present or opens the file (or the metrics and
 * outline pair found by splitType1LoadName) and records each face with its facts. remove lowers
 * the count and erases the entry at zero. A pointer from find lasts only until the remove that
 * erases its entry.
 */
#include "platform/linux/LoadedFontTable.h"

#include "platform/PathCodec.h"
#include "platform/linux/RegularFile.h"

#include <algorithm>

namespace typoscope {
std::optional<Type1LoadName> splitType1LoadName(const QString &loadName)
{
    // A name holding ".pfm|" beside a real .pfm gives several places where the
    // part before is a file: the one whose outline is a file too is the pair.
    static const QString marker = QStringLiteral(".pfm|");
    std::optional<Type1LoadName> firstWithMetrics;
    // The search resumes one character past each match, so every ".pfm|" is tried from left to
    // right.
    for (qsizetype at = loadName.indexOf(marker, 0, Qt::CaseInsensitive); at >= 0;
         at = loadName.indexOf(marker, at + 1, Qt::CaseInsensitive)) {
        // For "a.pfm|b.pfb" the marker is at 1: left(5) gives "a.pfm" and mid(6) gives "b.pfb",
        // dropping the "|".
        Type1LoadName pair{loadName.left(at + 4), loadName.mid(at + 5)};
        if (pair.outlinePath.isEmpty() || !isRegularFile(pair.metricsPath))
            continue;
        if (isRegularFile(pair.outlinePath))
            return pair;
        // Kept only as a fallback; if its outline does not open, add returns 0.
        if (!firstWithMetrics)
            firstWithMetrics = std::move(pair);
    }
    return firstWithMetrics;
}

int LoadedFontTable::add(const QString &loadName)
{
    if (loadName.isEmpty())
        return 0;
    // Exact, case-sensitive match: a repeated add reopens nothing and reports the face count from
    // the first load.
    for (const auto &resource : m_resources) {
        if (resource->loadName == loadName) {
            ++resource->references;
            return static_cast<int>(resource->faces.size());
        }
    }
    std::shared_ptr<freetype::FontFile> file;
    std::shared_ptr<freetype::FontFile> metrics;
    if (const auto pair = splitType1LoadName(loadName)) {
        metrics = freetype::FontFile::open(pair->metricsPath);
        // The metrics file is opened first; if it fails, the outline is never opened.
        if (!metrics)
            return 0;
        file = freetype::FontFile::open(pair->outlinePath);
    } else {
        file = freetype::FontFile::open(loadName);
    }
    if (!file)
        return 0;
    std::vector<LoadedFace> faces;
    std::vector<FontFaceFacts> facts;
    forEachFace(file, metrics, [&](std::unique_ptr<freetype::Face> face) {
        facts.push_back(factsOfFace(face->get()));
        faces.push_back({std::move(face), facts.back()});
    });
    // A file with no faces is not recorded, so a later remove of that name returns false.
    if (faces.empty())
        return 0;
    auto resource = std::make_unique<LoadedResource>();
    resource->loadName = loadName;
    resource->references = 1;
    resource->faces = std::move(faces);
    resource->description = joinedFullNames(facts);
    const int count = static_cast<int>(resource->faces.size());
    m_resources.push_back(std::move(resource));
    return count;
}

bool LoadedFontTable::remove(const QString &loadName)
{
    const auto it = std::find_if(m_resources.begin(), m_resources.end(),
                                 [&](const auto &resource) { return resource->loadName == loadName; });
    if (it == m_resources.end())
        return false;
    // Erasing the unique_ptr releases the resource's faces; other entries keep their addresses.
    if (--(*it)->references == 0)
        m_resources.erase(it);
    return true;
}

const LoadedResource *LoadedFontTable::find(const QString &loadName) const
{
    for (const auto &resource : m_resources) {
        if (resource->loadName == loadName)
            return resource.get();
    }
    return nullptr;
}

} // namespace typoscope
