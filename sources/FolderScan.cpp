#include "sources/FolderScan.h"

#include "platform/PathCodec.h"
#include "platform/Paths.h"
#include "platform/Platform.h"

namespace typoscope {
namespace {

template <typename Char> bool hasAcceptedExtension(const Char *name, qsizetype length)
{
    // Three letters after the last dot: the dot can only stand fourth from the end.
    if (length < 4 || name[length - 4] != Char('.'))
        return false;
    char upper[3];
    for (int i = 0; i < 3; ++i) {
        const auto c = name[length - 3 + i];
        if (c >= Char('a') && c <= Char('z'))
            upper[i] = static_cast<char>(c - Char('a') + 'A');
        else if (c >= Char('A') && c <= Char('Z'))
            upper[i] = static_cast<char>(c);
        else
            return false;
    }
    static const char accepted[4][3] = {{'T', 'T', 'F'}, {'P', 'F', 'M'}, {'O', 'T', 'F'}, {'T', 'T', 'C'}};
    for (const auto &extension : accepted) {
        if (upper[0] == extension[0] && upper[1] == extension[1] && upper[2] == extension[2])
            return true;
    }
    return false;
}

// prefix + the decoded name in one allocation; plain ASCII names, the usual
// case in font folders, need no decoder.
QString joinDecoded(const QString &prefix, QByteArrayView name)
{
    for (const char c : name) {
        if (static_cast<unsigned char>(c) >= 0x80)
            return prefix + decodePath(name);
    }
    QString entry(prefix.size() + name.size(), Qt::Uninitialized);
    QChar *out = entry.data();
    std::copy(prefix.constBegin(), prefix.constEnd(), out);
    out += prefix.size();
    for (const char c : name)
        *out++ = QLatin1Char(c);
    return entry;
}

} // namespace

bool isAcceptedFontFileName(QByteArrayView encodedName)
{
    // A dot and ASCII letters are the same bytes in every encoding the file
    // system may use, so the test needs no decoding.
    return hasAcceptedExtension(encodedName.data(), encodedName.size());
}

bool isAcceptedFontFileName(const QString &name)
{
    return hasAcceptedExtension(name.utf16(), name.size());
}

QString upperExtension(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot < slash)
        return {};
    QString extension = path.mid(dot);
    for (QChar &c : extension) {
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return extension;
}

void ScanFontFolder(Platform &platform, const QString &folder, QStringList &results)
{
    const QString prefix = joinPath(folder, {});
    platform.forEachDirectoryEntry(folder, [&](QByteArrayView name, bool isDirectory) {
        if (!isDirectory && isAcceptedFontFileName(name))
            results.append(joinDecoded(prefix, name));
    });
}

QString folderScanStatusText(const QString &folder, qsizetype count)
{
    return folder + QStringLiteral("   ") + QString::number(count) + QStringLiteral(" file(s)");
}

QString folderScanCaption(const QString &folder, qsizetype count)
{
    return folder + QStringLiteral("   ") + QString::number(count) +
           QStringLiteral(" True Type font file(s) found   FREEWARE Font Manager by Korvanta");
}

} // namespace typoscope
