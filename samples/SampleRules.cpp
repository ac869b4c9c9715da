/*
 * Pure helpers for a samples-list row: they give row heights from a sample size or a drawn text
 * height, split a path into name, folder and upper-case extension, build the label and sample
 * text, pick the label colour, and find the PFB partner of a PFM entry. The partner search first
 * stats the usual spellings, then scans the folder for a case-insensitive match. type1LoadName
 * tries the entry's folder and then its parent, and joins both paths with a bar.
 */
#include "samples/SampleRules.h"

#include "platform/FontServices.h"
#include "platform/PathCodec.h"
#include "platform/Paths.h"
#include "platform/Platform.h"
#include "sources/FolderScan.h"

#include <algorithm>
#include <cfenv>
#include <cmath>

namespace typoscope {
namespace {

QString parentFolder(const QString &dir)
{
    // "/a/b" gives "/a"; a slash at the start or no slash at all gives "/".
    const qsizetype slash = dir.lastIndexOf(QLatin1Char('/'));
    if (slash <= 0)
        return QStringLiteral("/");
    return dir.left(slash);
}

// The on-disk name in folder that equals wanted without regard to case, or empty.
QString findPartner(Platform &platform, const QString &folder, const QString &wanted)
{
    // The usual spellings first: a stat each, no folder read on the paint path.
    const QString base = wanted.left(wanted.size() - 3);
    // base drops the last three characters, so for "X.PFB" the second try is "X.pfb".
    for (const QString &candidate : {wanted, base + QStringLiteral("pfb")}) {
        if (platform.fileExists(joinPath(folder, candidate)))
            return candidate;
    }
    QString found;
    // Comparing encoded byte lengths first skips decoding names whose encoded length differs.
    const qsizetype wantedSize = encodePath(wanted).size();
    platform.forEachDirectoryEntry(folder, [&](QByteArrayView name, bool isDirectory) {
        // found.isEmpty() keeps the first match; later entries are still visited but ignored.
        if (found.isEmpty() && !isDirectory && name.size() == wantedSize) {
            const QString decoded = decodePath(name);
            if (decoded.compare(wanted, Qt::CaseInsensitive) == 0)
                found = decoded;
        }
    });
    return found;
}

} // namespace

int samplePixelHeight(int sampleSize)
{
    return pointsToPixels(std::clamp(sampleSize, -kMaxSamplePoints, kMaxSamplePoints));
}

int measureItemHeight(int sampleSize)
{
    // Rounding is forced to nearest and then restored, so the result does not depend on the
    // caller's mode. For example, size 10 gives 10 × 3.11 = 31.1, which rounds to 31.
    const long double size = sampleSize;
    const long double height = size * (3.2L - 0.009L * size);
    const int previous = std::fegetround();
    std::fesetround(FE_TONEAREST);
    const long double rounded = std::nearbyintl(height);
    std::fesetround(previous);
    // The negated test also catches NaN; sizes of zero or below give 1.
    if (!(rounded >= 1))
        return 1;
    return rounded > kMaxItemHeight ? kMaxItemHeight : static_cast<int>(rounded);
}

int drawnItemHeight(int drawnTextHeight)
{
    // The sum is done in long long, so a huge text height cannot overflow before the clamp.
    const long long height = static_cast<long long>(drawnTextHeight) + kNominalItemHeight + 7;
    return static_cast<int>(std::clamp<long long>(height, 1, kMaxItemHeight));
}

EntryParts entryParts(const QString &path)
{
    EntryParts parts;
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    parts.name = path.mid(slash + 1);
    // With no slash, the name is the whole path and the folder is empty; with a slash at 0, the
    // folder is "/".
    parts.dir = slash == 0 ? QStringLiteral("/") : path.left(std::max<qsizetype>(slash, 0));
    parts.ext = upperExtension(path);
    return parts;
}

QString type1PartnerLabel(const EntryParts &parts)
{
    return parts.name.left(parts.name.size() - 3) + QStringLiteral("PFB");
}

QString labelText(const EntryParts &parts, const QString &description, const QString &face, const QString &family,
                  const QString &status)
{
    const QString gap = QStringLiteral("      ");
    // PFM entries show the PFB partner and the face in place of the description.
    if (parts.ext == QStringLiteral(".PFM"))
        return parts.name + QStringLiteral(" | ") + type1PartnerLabel(parts) + gap + face + QStringLiteral("       (") +
               family + QStringLiteral(") ") + status;
    return parts.name + gap + description + gap + QLatin1Char('(') + family + QStringLiteral(") ") + status;
}

QColor labelColor(const QString &status, bool dirIsFontsFolder, bool selected, const QColor &listText)
{
    // Selection colour overrides any status colour.
    if (selected)
        return colors::kSelectedText;
    if (status == QStringLiteral("   Installed Already"))
        return colors::kInstalledAlready;
    if (status == QStringLiteral("   Installed(System)"))
        return dirIsFontsFolder ? colors::kInstalledSystemInFonts : colors::kInstalledSystemElsewhere;
    return listText;
}

QString sampleLineText(bool fontNamesChecked, const QString &sampleText, const QString &description,
                       const QString &face)
{
    // Later overrides win: an empty face gives "Unknown", but empty sample text always falls back
    // to the description.
    QString text = fontNamesChecked ? description : sampleText;
    if (face.isEmpty())
        text = QStringLiteral("Unknown");
    if (sampleText.isEmpty())
        text = description;
    return text;
}

QString type1LoadName(Platform &platform, const QString &path)
{
    const EntryParts parts = entryParts(path);
    const QString wanted = type1PartnerLabel(parts);
    QString folder = parts.dir;
    QString partner = findPartner(platform, folder, wanted);
    if (partner.isEmpty()) {
        folder = parentFolder(parts.dir);
        partner = findPartner(platform, folder, wanted);
        if (partner.isEmpty())
            partner = wanted;
    }
    return path + QLatin1Char('|') + joinPath(folder, partner);
}

} // namespace typoscope
