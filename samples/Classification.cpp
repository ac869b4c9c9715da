#include "samples/Classification.h"

#include "platform/CaseFold.h"
#include "platform/Platform.h"
#include "sources/FolderScan.h"
#include "sources/InstalledFontTable.h"

namespace typoscope {
namespace {

// One code point to one: a full mapping would turn "ß" into "SS", and the
// upper-cased file name would then miss a value holding "ß".
QString upperCased(QStringView text)
{
    const qsizetype n = text.size();
    QString out(n, Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    const char16_t *from = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = from[i];
        if (c < 0x80) {
            to[i] = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(from[i + 1])) {
            const char32_t upper = QChar::toUpper(QChar::surrogateToUcs4(c, from[i + 1]));
            to[i] = QChar::highSurrogate(upper);
            to[++i] = QChar::lowSurrogate(upper);
        } else {
            const char32_t upper = QChar::toUpper(char32_t(c));
            to[i] = QChar::requiresSurrogates(upper) ? c : char16_t(upper);
        }
    }
    return out;
}

} // namespace

QString ClassifyFontEntry(const QString &face, const QString &path, const InstalledFontTable &table, Platform &platform)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const QStringView fileName = QStringView(path).mid(slash + 1);
    const QString ext = upperExtension(path);
    if (ext != u".TTF" && ext != u".TTC")
        return {};

    static const QString kSpacedSuffix = caseFoldKey(u" (TrueType)");
    static const QString kTightSuffix = caseFoldKey(u"(TrueType)");
    // The three probes share one buffer: this runs for every painted entry.
    QString probe = caseFoldKey(face);
    const qsizetype faceLength = probe.size();
    probe.reserve(faceLength + kSpacedSuffix.size());
    bool faceRegistered = table.hasNameKey(probe.append(kSpacedSuffix));
    if (!faceRegistered) {
        probe.truncate(faceLength);
        faceRegistered = table.hasNameKey(probe) || table.hasNameKey(probe.append(kTightSuffix));
    }
    const bool nameRegistered = table.hasFile(upperCased(fileName));
    const bool pathRegistered = table.hasFile(path);

    if (faceRegistered) {
        if (pathRegistered)
            return kInstalledSystem;
        if (nameRegistered) {
            // The root keeps its separator; a path without one has no folder.
            const QStringView folder =
                slash == 0 ? QStringView(path).left(1) : QStringView(path).left(qMax<qsizetype>(slash, 0));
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
