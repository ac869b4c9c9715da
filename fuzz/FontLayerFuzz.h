/*
 * Drives one font resource through the font services and aborts through require when a result
 * breaks its bound. exerciseResource checks the facts readSfntFacts reads from the file, then
 * loads the resource and describes it. It splits the description into names and puts first the
 * name taken from a written scalable resource file. For up to three names it enumerates families
 * and draws a mixed-script line at six sizes. The services object lives for the whole process, so
 * the last check, that nothing stays loaded, depends on each run removing what it added.
 */
#pragma once
// One font resource through the platform's real FreeType + HarfBuzz code:
// the facts read from its tables, load, describe, enumerate, write the
// scalable resource file, draw a line at sizes from nothing to huge, unload.
// Whatever the bytes, the table ends empty and nothing crashes.

#include "FuzzSupport.h"
#include "platform/linux/FontFileNames.h"
#include "platform/linux/LinuxFontServices.h"

#include <QImage>
#include <QPainter>

namespace typoscope::fuzz {

// Built on first call and kept for the process; both fuzzers call it in LLVMFuzzerInitialize, so
// the Fonts folder exists before the first input.
inline LinuxFontServices &fontServices()
{
    static LinuxFontServices fonts(privateFolder() + QStringLiteral("/Fonts"));
    return fonts;
}

inline void exerciseResource(const QString &loadName, const QString &fontFile)
{
    if (const auto facts = readSfntFacts(fontFile)) {
        require(!facts->empty() && facts->size() <= std::size_t(kMaxFacesPerFontFile));
        for (const FontFaceFacts &face : *facts)
            require(face.fullName.size() <= kMaxFaceNameUnits && face.family.size() <= kMaxFaceNameUnits);
    }
    LinuxFontServices &fonts = fontServices();
    const int faces = fonts.addFontResource(loadName);
    require(faces >= 0 && faces <= kMaxFacesPerFontFile);
    const QString description = fonts.fontResourceDescription(loadName);
    // A resource that loads no faces must describe nothing.
    require(faces > 0 || description.isEmpty());

    QStringList names = description.split(QStringLiteral(" & "), Qt::SkipEmptyParts);
    const QString resourceFile = privateFolder() + QStringLiteral("/~TEMP.FOT");
    if (fonts.createScalableFontResource(resourceFile, fontFile)) {
        QFile written(resourceFile);
        require(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        require(bytes.startsWith("FONTRES:") && bytes.endsWith('\0'));
        // The file must be "FONTRES:", a name, then one NUL; mid(8, size - 9) drops those 8
        // leading bytes and 1 trailing byte, so the 12-byte "FONTRES:Abc\0" gives "Abc".
        names.prepend(QString::fromUtf8(bytes.mid(8, bytes.size() - 9)));
    }
    QFile::remove(resourceFile);

    QImage image(160, 40, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const QString text = QStringLiteral("AaBb\u00E9\u0416\u05D0\u0627\u4E2D \U0001F600 fi");
    for (qsizetype i = 0; i < std::min<qsizetype>(names.size(), 3); ++i) {
        for (const EnumeratedFace &face : fonts.enumFontFamilies(names[i]))
            require(face.faceName.size() <= kMaxFaceNameLength);
        // Zero, negative, tiny, ordinary and huge sizes; 15 also sets TextFont's third field and
        // 300 its fourth, so each flag gets one pass.
        for (const int size : {0, -12, 1, 15, 300, 1 << 20}) {
            TextFont font{names[i], size, size == 15, size == 300, Qt::black};
            const int height = fonts.drawText(painter, QRect(0, 0, 160, 40), font, text);
            require(height >= 0);
            fonts.textOut(painter, QPoint(-20, 10), font, text);
        }
    }
    painter.end();

    if (faces > 0)
        require(fonts.removeFontResource(loadName));
    require(fonts.loadedResourceCount() == 0);
}

} // namespace typoscope::fuzz
