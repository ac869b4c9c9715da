#pragma once
// Keys for case-insensitive look-ups: two strings compare equal under
// QString::compare(..., Qt::CaseInsensitive) exactly when their fold keys are
// equal, so a hash of keys answers what a linear scan of comparisons would.
// Every key maps each code point one to one with Unicode's simple mappings,
// staying in its plane, so a key is as long as its text; a lone surrogate
// stays as it is. Threading: pure, any thread.

#include <QChar>
#include <QString>
#include <QStringView>

namespace typoscope {

enum class CaseMapping { Fold, Upper };

template <CaseMapping mapping> QString mappedCase(QStringView text)
{
    auto map = [](char32_t c) { return mapping == CaseMapping::Fold ? QChar::toCaseFolded(c) : QChar::toUpper(c); };
    const qsizetype n = text.size();
    QString key(n, Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(key.data());
    const char16_t *in = text.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = in[i];
        if (c < 0x80) {
            if (mapping == CaseMapping::Fold)
                out[i] = (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
            else
                out[i] = (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(in[i + 1])) {
            const char32_t mapped = map(QChar::surrogateToUcs4(c, in[i + 1]));
            const bool samePlane = QChar::requiresSurrogates(mapped);
            out[i] = samePlane ? QChar::highSurrogate(mapped) : c;
            out[i + 1] = samePlane ? QChar::lowSurrogate(mapped) : in[i + 1];
            ++i;
        } else if (QChar::isSurrogate(c)) {
            out[i] = c;
        } else {
            const char32_t mapped = map(char32_t(c));
            out[i] = QChar::requiresSurrogates(mapped) ? c : char16_t(mapped);
        }
    }
    return key;
}

inline QString caseFoldKey(QStringView text)
{
    return mappedCase<CaseMapping::Fold>(text);
}

// Upper case one code point to one: a full mapping would turn "ß" into "SS",
// and an upper-cased file name would then miss a value holding "ß".
inline QString upperCaseKey(QStringView text)
{
    return mappedCase<CaseMapping::Upper>(text);
}

} // namespace typoscope
