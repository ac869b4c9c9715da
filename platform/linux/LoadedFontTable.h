#pragma once
// The process's font table: font files loaded by name (AddFontResourceW),
// reference-counted, each with its faces held open for description,
// enumeration and drawing until the last removal releases every face,
// descriptor and buffer. Threading: user-interface thread only.

#include "platform/linux/FontFileNames.h"
#include "platform/linux/FreeTypeSupport.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace typoscope {

struct LoadedFace {
    std::unique_ptr<freetype::Face> face;
    FontFaceFacts facts;
};

struct LoadedResource {
    QString loadName;
    int references = 0;
    std::vector<LoadedFace> faces;
    QString description; // the faces' full names joined by " & "
};

// A Type 1 load name: the metrics file, "|", the outline file.
struct Type1LoadName {
    QString metricsPath;
    QString outlinePath;
};
// Splits at the "|" that follows ".pfm" (any case) where both parts are
// regular files, else where the part before it is one, so a "|" or ".pfm|"
// inside either path does not cut it; nullopt when the load name is a single
// path.
std::optional<Type1LoadName> splitType1LoadName(const QString &loadName);

class LoadedFontTable {
public:
    // The number of faces loaded; 0 when the file is no font FreeType opens.
    int add(const QString &loadName);
    bool remove(const QString &loadName);
    int count() const { return static_cast<int>(m_resources.size()); }
    const LoadedResource *find(const QString &loadName) const;
    // In load order.
    const std::vector<std::unique_ptr<LoadedResource>> &resources() const { return m_resources; }

private:
    std::vector<std::unique_ptr<LoadedResource>> m_resources;
};

} // namespace typoscope
