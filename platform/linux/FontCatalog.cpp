#include "platform/FontCatalog.h"

#include "platform/linux/FontFileNames.h"
#include "platform/linux/InstalledFontIndex.h"

namespace typoscope {

std::vector<CatalogFace> selectableFaces(const QStringList &publishedFiles)
{
    std::vector<CatalogFace> faces;
    auto add = [&faces](const QString &path, const std::vector<FontFaceFacts> &facts, bool published) {
        for (const FontFaceFacts &face : facts)
            faces.push_back({path, face.faceIndex, face.fullName, face.family, face.typographicFamily, published});
    };
    for (auto path = publishedFiles.crbegin(); path != publishedFiles.crend(); ++path)
        add(*path, readFontFileFacts(*path), true);
    InstalledFontIndex installed;
    for (const InstalledFontIndex::File &file : installed.files())
        add(file.path, file.faces, false);
    return faces;
}

std::optional<CatalogFace> findCatalogFace(const std::vector<CatalogFace> &faces, const QString &name)
{
    const QString key = InstalledFontIndex::nameKey(name);
    if (key.isEmpty())
        return std::nullopt;
    for (const CatalogFace &face : faces) {
        for (const QString *candidate : {&face.fullName, &face.family, &face.typographicFamily}) {
            if (!candidate->isEmpty() && InstalledFontIndex::nameKey(*candidate) == key)
                return face;
        }
    }
    return std::nullopt;
}

} // namespace typoscope
