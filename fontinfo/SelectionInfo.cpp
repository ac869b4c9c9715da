#include "fontinfo/SelectionInfo.h"

#include "fontinfo/VqTTFinfo.h"
#include "platform/Platform.h"
#include "sources/FolderScan.h"

#include <array>
#include <exception>
#include <memory>

namespace typoscope {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F; its five unassigned
// bytes map to the C1 controls of the same value, as Windows converts them.
// clang-format off
constexpr std::array<char16_t, 32> kWindows1252High = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, // 0x80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F, // 0x88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 0x90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178, // 0x98
};
// clang-format on

} // namespace

QString installHintText()
{
    return QStringLiteral("When you install an uninstalled font, it will be copied into WINDOWS\\Fonts "
                          "folder.This font is always available even after a reboot.");
}

QString fromWindows1252(QByteArrayView bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar *out = text.data();
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        *out++ = QChar(byte >= 0x80 && byte <= 0x9F ? kWindows1252High[byte - 0x80] : char16_t(byte));
    }
    return text;
}

QString entryPositionText(const QString &path, int index, int count)
{
    return path + QStringLiteral("   ") + QString::number(index + 1) + QStringLiteral(" of ") + QString::number(count);
}

SelectionInfo selectionInfoFor(const QString &path, Platform &platform, TVqTTFinfo &TTFinfo)
{
    SelectionInfo result{installHintText(), false};
    if (!platform.fileExists(path) || upperExtension(path) == QStringLiteral(".PFM"))
        return result;
    try {
        const auto info = std::make_unique<tTTFList>();
        std::int16_t errorCode = 0;
        TTFinfo.ReadFontInfo(path, info.get(), errorCode);
        if (errorCode != 0)
            return result;
        result.text = QStringLiteral("Copyright: ") + fromWindows1252(info->Copyright) +
                      QStringLiteral("\r\nVersion: ") + fromWindows1252(info->VersionString) +
                      QStringLiteral("\r\nPath: ") + info->FilePath + QStringLiteral("\r\nFamily: ") +
                      fromWindows1252(info->Family) + QStringLiteral("\r\nSubfamily: ") +
                      fromWindows1252(info->Subfamily);
        result.namesShown = true;
    } catch (const std::exception &) {
        // A broken naming table is not worth a message: the hint stays.
    }
    return result;
}

} // namespace typoscope
