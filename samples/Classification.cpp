/*
 * Decides a font file's install state from three table lookups: whether the face name is a
 * registered name key (bare, or with a "(TrueType)" suffix), whether the bare file name is a
 * registered file, and whether the full path is. A registered face whose full path is registered,
 * or whose file name is registered and which sits in the Fonts folder, is a system font. Any other
 * match is "already installed".
 */
#include "samples/Classification.h"

#include "platform/CaseFold.h"
#include "platform/Platform.h"
#include "sources/FolderScan.h"
#include "sources/InstalledFontTable.h"

namespace typoscope {
QString ClassifyFontEntry(const QString &face, const QString &path, const InstalledFontTable &table, Platform &platform)
{
    // With no slash, slash is -1 and mid(0) takes the whole path as the file name.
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
    // The spaced suffix is tried first; on a miss the probe is cut back to the bare folded face,
    // then the tight suffix is appended to that same buffer.
    bool faceRegistered = table.hasNameKey(probe.append(kSpacedSuffix));
    if (!faceRegistered) {
        probe.truncate(faceLength);
        faceRegistered = table.hasNameKey(probe) || table.hasNameKey(probe.append(kTightSuffix));
    }
    const bool nameRegistered = table.hasFile(upperCaseKey(fileName));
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
