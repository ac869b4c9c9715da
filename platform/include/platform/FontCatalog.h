#pragma once
// The faces a helper can show: those of the files the main program published
// as loaded, then the installed fonts, and the look-up of a face by the name
// written for the character map. Threading: user-interface thread only.

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace typoscope {

struct CatalogFace {
    QString path;
    int faceIndex = 0;
    QString fullName;
    QString family;
    QString typographicFamily;
    bool published = false;
    bool regular = true; // neither bold nor italic
};

// The published files' faces (the latest published first), then every
// installed face as fontconfig lists it.
std::vector<CatalogFace> selectableFaces(const QStringList &publishedFiles);

// The face name resolves on its first 31 characters, ignoring case: a full
// name first, then a family (typographic family too), its regular style
// before the others; published faces before installed ones.
std::optional<CatalogFace> findCatalogFace(const std::vector<CatalogFace> &faces, const QString &name);

} // namespace typoscope
