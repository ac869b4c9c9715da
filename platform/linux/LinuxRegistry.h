#pragma once
// The per-user key and the system font key, realised on Linux.
//
// HKEY_CURRENT_USER "\Software\Korvanta\Typoscope3\": a QSettings file in its
// native format, $XDG_CONFIG_HOME/Korvanta/Typoscope3.conf; the key exists
// once that file does.
//
// HKEY_LOCAL_MACHINE system font key (the NT and the 9x path name the same
// key): always present. Its values are one per font file fontconfig lists,
// named by the file's full names and kind suffix, with the bare file name as
// data for a file directly in the Fonts folder and the full path otherwise;
// then the values the program wrote, kept in a small store beside the
// settings (Korvanta/Typoscope/InstalledFonts.txt) so the next run sees them
// again. As in the registry, value names are unique without regard to case.
//
// A key shares the registry's count of writes instead of referring into the
// registry, so it stays whole after the registry that opened it is gone; the
// font services it reads belong to the platform and outlive every key.
// Threading: user-interface thread only.

#include "platform/Registry.h"

#include <cstdint>
#include <memory>

namespace typoscope {

class LinuxFontServices;

class LinuxRegistry : public Registry {
public:
    LinuxRegistry(const QString &appDataFolder, const QString &fontsFolder, LinuxFontServices &fonts);
    ~LinuxRegistry() override;
    std::unique_ptr<RegistryKey> openKey(RegistryRoot root, const QString &path, bool createIfMissing) override;

    // Where the two keys live on disk.
    QString programKeyFile() const;
    QString fontValueStoreFile() const;

private:
    QString m_appDataFolder;
    QString m_fontsFolder;
    LinuxFontServices &m_fonts;
    std::shared_ptr<std::uint64_t> m_fontsKeyWrites = std::make_shared<std::uint64_t>(0);
};

} // namespace typoscope
