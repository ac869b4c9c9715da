/*
 * Works out one entry's names and icon in two calls that must run in order. ResolveEntryNames
 * takes the description from the loaded resource, cuts it to a face and enumerates its family,
 * falling back to a temporary resource file for scalable extensions. ResolveSampleFace then picks
 * the face to draw the sample with and its icon, and may overwrite names.face. The temporary file
 * is deleted after a successful read and also when reading fails, before the error propagates.
 */
#include "samples/FaceResolution.h"

#include "platform/Paths.h"
#include "platform/Platform.h"
#include "samples/FaceNames.h"

#include <QByteArray>

#include <algorithm>

namespace typoscope {
namespace {

// The platform writes a few dozen bytes; anything larger is not ours.
constexpr std::int64_t kMaxResourceFileSize = 64 * 1024;

bool isScalableExtension(const QString &ext)
{
    return ext == QLatin1String(".TTF") || ext == QLatin1String(".OTF") || ext == QLatin1String(".TTC");
}

QByteArray readWholeFile(RandomAccessFile &file)
{
    // At most 64 KiB is read, and a negative reported size gives an empty buffer; the buffer is
    // then cut to the bytes actually read.
    const std::int64_t size = std::min(file.size(), kMaxResourceFileSize);
    QByteArray bytes(static_cast<qsizetype>(std::max<std::int64_t>(size, 0)), '\0');
    std::size_t got = 0;
    if (const int error = file.readAt(0, bytes.data(), static_cast<std::size_t>(bytes.size()), got))
        throw FontResourceReadError(error);
    bytes.truncate(static_cast<qsizetype>(got));
    return bytes;
}

} // namespace

FontResourceReadError::FontResourceReadError(int errorCode)
    : std::runtime_error("the temporary font resource file cannot be read"), m_errorCode(errorCode)
{}

QString GetFontFileDescription(FontServices &fonts, const QString &loadName)
{
    return fonts.fontResourceDescription(loadName);
}

QString GetFaceNameFromFot(Platform &platform, const QString &path)
{
    const QString resourceFile = joinPath(platform.specialFolder(SpecialFolder::Temporary), kTemporaryFontResourceName);
    if (!platform.fonts().createScalableFontResource(resourceFile, path))
        return {};
    QByteArray bytes;
    {
        int error = 0;
        auto file = platform.openRegularFile(resourceFile, error);
        try {
            // A file that will not open and one that fails to read both reach the same cleanup.
            if (!file)
                throw FontResourceReadError(error);
            bytes = readWholeFile(*file);
        } catch (const FontResourceReadError &) {
            // A resource file left behind would refuse every later one.
            file.reset();
            platform.deleteFile(resourceFile);
            throw;
        }
    }
    platform.deleteFile(resourceFile);
    static const QByteArray marker = QByteArrayLiteral("FONTRES:");
    const qsizetype at = bytes.indexOf(marker);
    if (at < 0)
        return {};
    const qsizetype start = at + marker.size();
    const qsizetype zero = bytes.indexOf('\0', start);
    // The name runs from just after the marker to the first zero byte, or to the end of the bytes
    // when there is none.
    return QString::fromUtf8(bytes.mid(start, zero < 0 ? -1 : zero - start));
}

QString EnumerateFirstFace(FontServices &fonts, const QString &family)
{
    const std::vector<EnumeratedFace> faces = fonts.enumFontFamilies(family);
    if (faces.empty())
        return {};
    // The face-name field holds at most 32 characters and ends at a zero.
    QString name = faces.front().faceName.left(kMaxFaceNameLength + 1);
    const qsizetype zero = name.indexOf(QChar(0));
    if (zero >= 0)
        name.truncate(zero);
    return name;
}

std::optional<int> FontTypeCode(const EnumeratedFace &style)
{
    // Bit 17 is tested before bit 18, so flags with both set give 4; the font type is consulted
    // only when neither is set.
    if (ExtractBitField(style.flags, 17, 18) != 0)
        return 4;
    if (ExtractBitField(style.flags, 18, 19) != 0)
        return 5;
    switch (style.fontType) {
    case kRasterFontType:
        return 2;
    case kDeviceFontType:
        return 1;
    case kTrueTypeFontType:
        return 3;
    default:
        return std::nullopt;
    }
}

int FontTypeIcon(FontServices &fonts, const QString &family)
{
    for (const EnumeratedFace &style : fonts.enumFontFamilies(family)) {
        // Styles are tried in enumeration order, and one with an unrecognised font type is skipped
        // rather than ending the search.
        if (const auto code = FontTypeCode(style))
            return *code;
    }
    return 0;
}

ScopedFontResource::ScopedFontResource(FontServices &fonts, const QString &loadName)
    : m_fonts(fonts), m_loadName(loadName), m_loaded(fonts.addFontResource(loadName) > 0)
{}

ScopedFontResource::~ScopedFontResource()
{
    if (m_loaded)
        m_fonts.removeFontResource(m_loadName);
}

EntryNames ResolveEntryNames(Platform &platform, const FontEntryLoad &entry)
{
    FontServices &fonts = platform.fonts();
    EntryNames names;
    if (entry.loaded)
        names.description = GetFontFileDescription(fonts, entry.loadName);
    // Without a description nothing is enumerated, so face and family both stay empty.
    if (!names.description.isEmpty()) {
        names.face = CutToFaceName(names.description);
        names.family = EnumerateFirstFace(fonts, names.face);
    }
    names.alternative = names.face;
    // The fallback file is read only when face or family is missing and the extension is scalable.
    // For example, a .TTF with no description gets both alternative and family from it.
    if ((names.face.isEmpty() || names.family.isEmpty()) && isScalableExtension(entry.ext)) {
        if (names.alternative.isEmpty())
            names.alternative = GetFaceNameFromFot(platform, entry.path);
        if (names.family.isEmpty())
            names.family = names.alternative;
    }
    // For a collection, the family is always replaced by the first face of the cut description,
    // even when that comes out empty.
    if (entry.ext == QLatin1String(".TTC"))
        names.family = FirstCollectionFace(names.face);
    return names;
}

SampleFace ResolveSampleFace(Platform &platform, EntryNames &names, const FontEntryLoad &entry,
                             const QString &surfaceFace, QString &lastSampleFace)
{
    SampleFace sample{surfaceFace, 0};
    // Empty names are ignored, so surfaceFace survives when every source is empty.
    auto setFace = [&sample](const QString &face) {
        if (!face.isEmpty())
            sample.face = face;
    };
    setFace(names.face);
    if (names.face.isEmpty()) {
        names.face = names.alternative;
        setFace(names.face);
    }
    if (entry.ext == QLatin1String(".TTC"))
        setFace(names.family);

    // A loaded file without a family gets 8 and an unloaded one gets 6. Only a loaded file with a
    // family asks the system for a type code.
    if (entry.loaded && names.family.isEmpty())
        sample.iconIndex = kNoFamilyIcon;
    else if (!entry.loaded)
        sample.iconIndex = kFailedToLoadIcon;
    else
        sample.iconIndex = FontTypeIcon(platform.fonts(), sample.face);

    // Only a face whose styles gave no type code (icon 0) is trimmed at its style suffix.
    if (sample.iconIndex == 0)
        sample.face = CutFaceAtStyle(sample.face);
    lastSampleFace = sample.face;
    return sample;
}

} // namespace typoscope
