#pragma once
// A key for case-insensitive look-ups: two strings compare equal under
// QString::compare(..., Qt::CaseInsensitive) exactly when their keys are
// equal, so a hash of keys answers what a linear scan of comparisons would.
// Both fold each code point with Unicode's simple case folding; a lone
// surrogate stays as it is. Threading: pure, any thread.

#include <QChar>
#include <QString>
#include <QStringView>

namespace typoscope {

inline QString caseFoldKey(QStringView text)
{
    // Simple folding keeps every code point in its plane, so the key is as
    // long as the text.
    const qsizetype n = text.size();
    QString key(n, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(key.data());
    const char16_t *in = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            out[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, in[i + 1]));
            out[i] = QChar::highSurrogate(folded);
            out[++i] = QChar::lowSurrogate(folded);
        } else if (QChar::isSurrogate(c)) {
            out[i] = c;
        } else {
            out[i] = char16_t(QChar::toCaseFolded(char32_t(c)));
        }
    }
    return key;
}

} // namespace typoscope
