#include "platform/InterfaceFonts.h"

#include <QHash>

#include <fontconfig/fontconfig.h>

namespace typoscope {

QString substituteFamily(const QString &name)
{
    static QHash<QString, QString> resolved;
    const auto known = resolved.constFind(name);
    if (known != resolved.constEnd())
        return *known;
    QString family = name;
    if (FcPattern *pattern = FcPatternCreate()) {
        const QByteArray utf8 = name.toUtf8();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8 *>(utf8.constData()));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern *match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8 *matched = nullptr;
            if (FcPatternGetString(match, FC_FAMILY, 0, &matched) == FcResultMatch && matched)
                family = QString::fromUtf8(reinterpret_cast<const char *>(matched));
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
    }
    resolved.insert(name, family);
    return family;
}

QFont interfaceFont(const QString &name, int points)
{
    QFont font(substituteFamily(name));
    if (points > 0)
        font.setPointSize(points);
    return font;
}

} // namespace typoscope
