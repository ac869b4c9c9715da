#pragma once
// FreeType, HarfBuzz and fontconfig behind FontServices.

#include "platform/FontServices.h"

namespace typoscope {

class LinuxFontServices : public FontServices {
public:
    explicit LinuxFontServices(const QString &fontsFolder);
    ~LinuxFontServices() override;

    int addFontResource(const QString &loadName) override;
    bool removeFontResource(const QString &loadName) override;
    int loadedResourceCount() const override;
    QString fontResourceDescription(const QString &loadName) override;
    std::vector<EnumeratedFace> enumFontFamilies(const QString &name) override;
    bool createScalableFontResource(const QString &resourceFile, const QString &fontFile) override;
    int drawText(QPainter &painter, const QRect &rect, const TextFont &font, const QString &text) override;
    void textOut(QPainter &painter, const QPoint &topLeft, const TextFont &font, const QString &text) override;

private:
    QString m_fontsFolder;
};

} // namespace typoscope
