#include "samples/Classification.h"

#include "platform/CaseFold.h"
#include "platform/Platform.h"
#include "sources/InstalledFontTable.h"

namespace typoscope {
namespace {

// One code point to one: a full mapping would turn "ß" into "SS", and the
// upper-cased file name would then miss a value holding "ß".
QString upperCased(QStringView text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, text[i + 1]));
            out.append(QChar(QChar::highSurrogate(upper)));
            out.append(QChar(QChar::lowSurrogate(upper)));
            ++i;
        } else if (QChar::requiresSurrogates(QChar::toUpper(c.unicode()))) {
            out.append(c);
        } else {
            out.append(QChar(static_cast<char16_t>(QChar::toUpper(c.unicode()))));
        }
    }
    return out;
}

bool isTrueTypeExtension(QStringView fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    const QString ext = upperCased(fileName.mid(dot));
    return ext == u".TTF" || ext == u".TTC";
}

} // namespace

QString ClassifyFontEntry(const QString &face, const QString &path, const InstalledFontTable &table,
                          Platform &platform)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView fileName = QStringView(path).mid(slash + 1);
    if (!isTrueTypeExtension(fileName))
        return {};

    static const QString kSpacedSuffix = caseFoldKey(u" (TrueType)");
    static const QString kTightSuffix = caseFoldKey(u"(TrueType)");
    const QString faceKey = caseFoldKey(face);
    const bool faceRegistered = table.hasNameKey(faceKey + kSpacedSuffix) || table.hasNameKey(faceKey) ||
                                table.hasNameKey(faceKey + kTightSuffix);
    const bool nameRegistered = table.hasFile(upperCased(fileName));
    const bool pathRegistered = table.hasFile(path);

    if (faceRegistered) {
        if (pathRegistered)
            return kInstalledSystem;
        if (nameRegistered) {
            // The root keeps its separator; a path without one has no folder.
            const QStringView folder = slash == 0 ? QStringView(path).left(1)
                                                  : QStringView(path).left(qMax<qsizetype>(slash, 0));
            if (folder == platform.specialFolder(SpecialFolder::Fonts))
                return kInstalledSystem;
        }
        return kInstalledAlready;
    }
    if (nameRegistered || pathRegistered)
        return kInstalledAlready;
    return {};
}

} // namespace typoscope
