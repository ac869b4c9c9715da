/*
 * Converts between file-name bytes and QString without loss. Runs of valid UTF-8 decode normally.
 * Each byte that starts no valid sequence becomes one code unit, U+DC00 plus the byte, and
 * encodePath turns those units back into the same bytes. Bytes below 0x80 always decode, so
 * escapes fall only in U+DC80..U+DCFF.
 */
#include "platform/PathCodec.h"

namespace typoscope {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;

// The length of the valid UTF-8 sequence starting at bytes[i], or 0. Valid:
// shortest form, no surrogates, nothing above U+10FFFF.
int validSequenceLength(QByteArrayView bytes, qsizetype i)
{
    const auto at = [&](qsizetype k) { return static_cast<unsigned char>(bytes[k]); };
    const unsigned char lead = at(i);
    int length = 0;
    // Second-byte limits reject overlong forms (E0 needs A0..BF, F0 needs 90..BF), surrogates (ED
    // allows up to 9F) and code points above U+10FFFF (F4 allows up to 8F). Leads C0, C1 and
    // F5..FF fail outright.
    unsigned char low = 0x80, high = 0xBF; // the range of the second byte
    if (lead < 0x80)
        return 1;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the bytes is invalid, so its lead byte is escaped alone.
    if (i + length > bytes.size())
        return 0;
    if (at(i + 1) < low || at(i + 1) > high)
        return 0;
    for (int k = 2; k < length; ++k) {
        if (at(i + k) < 0x80 || at(i + k) > 0xBF)
            return 0;
    }
    return length;
}

} // namespace

QString decodePath(QByteArrayView bytes)
{
    QString out;
    out.reserve(bytes.size());
    qsizetype i = 0;
    while (i < bytes.size()) {
        const int length = validSequenceLength(bytes, i);
        if (length == 0) {
            // Bytes 61 FF 62 decode to "a", U+DCFF, "b"; encoding that flushes "a", appends FF,
            // then flushes "b".
            out.append(QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[i]))));
            ++i;
            continue;
        }
        // A run of valid sequences is decoded in one go.
        qsizetype end = i + length;
        while (end < bytes.size()) {
            const int next = validSequenceLength(bytes, end);
            if (next == 0)
                break;
            end += next;
        }
        out.append(QString::fromUtf8(bytes.sliced(i, end - i)));
        i = end;
    }
    return out;
}

QByteArray encodePath(QStringView path)
{
    QByteArray out;
    out.reserve(path.size());
    qsizetype runStart = 0;
    const auto flush = [&](qsizetype end) {
        if (end > runStart)
            out.append(path.sliced(runStart, end - runStart).toUtf8());
    };
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t c = path[i].unicode();
        if (QChar::isHighSurrogate(c) && i + 1 < path.size() && QChar::isLowSurrogate(path[i + 1].unicode())) {
            ++i; // a pair: ordinary text
            continue;
        }
        // Only U+DC80..U+DCFF become raw bytes; pairs and all other characters stay in the run
        // that toUtf8 encodes.
        if (c >= kEscapeBase + 0x80 && c <= kEscapeBase + 0xFF) {
            flush(i);
            out.append(static_cast<char>(c - kEscapeBase));
            runStart = i + 1;
        }
    }
    flush(path.size());
    return out;
}

} // namespace typoscope
