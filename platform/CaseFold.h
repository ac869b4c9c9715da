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
    QString key;
    key.reserve(text.size());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text[i];
        if (c.isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, text[i + 1]));
            if (QChar::requiresSurrogates(folded)) {
                key.append(QChar(QChar::highSurrogate(folded)));
                key.append(QChar(QChar::lowSurrogate(folded)));
            } else {
                key.append(QChar(static_cast<char16_t>(folded)));
            }
            ++i;
        } else if (c.isSurrogate()) {
            key.append(c);
        } else {
            key.append(QChar(static_cast<char16_t>(QChar::toCaseFolded(c.unicode()))));
        }
    }
    return key;
}

} // namespace typoscope
