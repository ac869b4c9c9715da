#pragma once
// The per-user key and the system font key, realised on Linux.

#include "platform/Registry.h"

namespace typoscope {

class LinuxFontServices;

class LinuxRegistry : public Registry {
public:
    LinuxRegistry(const QString &appDataFolder, const QString &fontsFolder, LinuxFontServices &fonts);
    ~LinuxRegistry() override;
    std::unique_ptr<RegistryKey> openKey(RegistryRoot root, const QString &path, bool createIfMissing) override;

private:
    QString m_appDataFolder;
    QString m_fontsFolder;
    LinuxFontServices &m_fonts;
};

} // namespace typoscope
