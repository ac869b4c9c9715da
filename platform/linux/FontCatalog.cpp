/*
 * Lists the faces a helper can offer and picks one of them by name. selectableFaces builds one
 * list with the published files' faces first and then every installed face. Each face is flagged
 * as published or not, and as regular when it is neither bold nor italic. findCatalogFace compares
 * names by their InstalledFontIndex keys and searches published faces before installed ones.
 */
#include "platform/FontCatalog.h"

#include "platform/linux/FontFileNames.h"
#include "platform/linux/InstalledFontIndex.h"

#include <QDir>
#include <QHash>

namespace typoscope {

std::vector<CatalogFace> selectableFaces(const QStringList &publishedFiles)
{
    std::vector<CatalogFace> faces;
    auto add = [&faces](const QString &path, const std::vector<FontFaceFacts> &facts, bool published) {
        for (const FontFaceFacts &face : facts)
            faces.push_back({path, face.faceIndex, face.fullName, face.family, face.typographicFamily, published,
                             !face.bold && !face.italic});
    };
    InstalledFontIndex installed;
    // A published file that is also installed is not opened again: the
    // index already holds its facts, checked against its size and time.
    QHash<QString, const InstalledFontIndex::File *> installedByPath;
    for (const InstalledFontIndex::File &file : installed.files())
        installedByPath.insert(file.path, &file);
    // Walking the list backwards puts the last-published file first.
    for (auto path = publishedFiles.crbegin(); path != publishedFiles.crend(); ++path) {
        // Cleaning the path lets a form such as "/a//b.ttf" find the index entry; the face keeps
        // the path as published.
        const InstalledFontIndex::File *known = installedByPath.value(QDir::cleanPath(*path));
        add(*path, known ? known->faces : readFontFileFacts(*path), true);
    }
    for (const InstalledFontIndex::File &file : installed.files())
        add(file.path, file.faces, false);
    return faces;
}

std::optional<CatalogFace> findCatalogFace(const std::vector<CatalogFace> &faces, const QString &name)
{
    const QString key = InstalledFontIndex::nameKey(name);
    // A name whose key is empty matches nothing.
    if (key.isEmpty())
        return std::nullopt;
    auto named = [&key](const QString &candidate) {
        // Empty candidate names never match.
        return !candidate.isEmpty() && InstalledFontIndex::nameKey(candidate) == key;
    };
    // A full-name match returns at once. Otherwise the first family match is kept, and only a
    // regular face replaces a non-regular one. So for "Foo Bold" listed before "Foo Regular", the
    // regular face wins, and installed faces are searched only when no published face matched.
    for (bool published : {true, false}) {
        const CatalogFace *familyMatch = nullptr;
        for (const CatalogFace &face : faces) {
            if (face.published != published)
                continue;
            if (named(face.fullName))
                return face;
            if ((named(face.family) || named(face.typographicFamily)) &&
                (!familyMatch || (face.regular && !familyMatch->regular)))
                familyMatch = &face;
        }
        if (familyMatch)
            return *familyMatch;
    }
    return std::nullopt;
}

} // namespace typoscope
