#include "platform/linux/LinuxRegistry.h"

// Placeholder until the registry layer lands.
namespace typoscope {
LinuxRegistry::LinuxRegistry(const QString &appDataFolder, const QString &fontsFolder, LinuxFontServices &fonts)
    : m_appDataFolder(appDataFolder), m_fontsFolder(fontsFolder), m_fonts(fonts) {}
LinuxRegistry::~LinuxRegistry() = default;
std::unique_ptr<RegistryKey> LinuxRegistry::openKey(RegistryRoot, const QString &, bool) { return nullptr; }
} // namespace typoscope
