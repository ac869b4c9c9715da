#include "platform/linux/LinuxFontServices.h"

// Placeholder until the font layer lands.
namespace typoscope {
LinuxFontServices::LinuxFontServices(const QString &fontsFolder) : m_fontsFolder(fontsFolder) {}
LinuxFontServices::~LinuxFontServices() = default;
int LinuxFontServices::addFontResource(const QString &) { return 0; }
bool LinuxFontServices::removeFontResource(const QString &) { return false; }
int LinuxFontServices::loadedResourceCount() const { return 0; }
QString LinuxFontServices::fontResourceDescription(const QString &) { return {}; }
std::vector<EnumeratedFace> LinuxFontServices::enumFontFamilies(const QString &) { return {}; }
bool LinuxFontServices::createScalableFontResource(const QString &, const QString &) { return false; }
int LinuxFontServices::drawText(QPainter &, const QRect &, const TextFont &, const QString &) { return 0; }
void LinuxFontServices::textOut(QPainter &, const QPoint &, const TextFont &, const QString &) {}
const std::vector<LinuxFontServices::InstalledFontFile> &LinuxFontServices::installedFontFiles()
{
    static const std::vector<InstalledFontFile> none;
    return none;
}
void LinuxFontServices::rescanInstalledFonts() {}
} // namespace typoscope
