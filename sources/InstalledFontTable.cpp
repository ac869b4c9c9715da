/*
 * Loads value names and their text data from the platform's font registry key into two lists, then
 * rebuilds case-folded hash sets from them, so the name and file tests are set look-ups; assign
 * replaces the lists without the registry and rebuilds the same way.
 */
#include "sources/InstalledFontTable.h"

#include "platform/CaseFold.h"
#include "platform/Platform.h"

namespace typoscope {

void InstalledFontTable::LoadInstalledFontTable()
{
    m_names.clear();
    m_files.clear();
    const std::uint32_t platformId = m_platform.versionRecord().platformId;
    // Platform id 2 reads kNtFontsKeyPath and 1 reads k9xFontsKeyPath; any other id opens nothing,
    // which leaves both lists empty.
    const QString *path = platformId == 2 ? &kNtFontsKeyPath : platformId == 1 ? &k9xFontsKeyPath : nullptr;
    if (path) {
        if (auto key = m_platform.registry().openKey(RegistryRoot::LocalMachine, *path, false)) {
            m_names = key->valueNames();
            for (const QString &name : std::as_const(m_names)) {
                // A value whose data is not text (or that vanished since the
                // enumeration) is skipped: its name stays registered, and the
                // rest of the key is still read.
                if (std::optional<QString> data = key->readString(name))
                    m_files.append(*data);
            }
        }
    }
    rebuildIndex();
}

bool InstalledFontTable::hasName(QStringView text) const
{
    return m_nameKeys.contains(caseFoldKey(text));
}

bool InstalledFontTable::hasFile(QStringView text) const
{
    return m_fileKeys.contains(caseFoldKey(text));
}

void InstalledFontTable::assign(const QStringList &names, const QStringList &files)
{
    m_names = names;
    m_files = files;
    rebuildIndex();
}

void InstalledFontTable::rebuildIndex()
{
    // The version rises on every rebuild, even one that leaves the lists unchanged, so drawings
    // that depend on the table count as out of date after each load.
    ++m_version;
    m_nameKeys.clear();
    m_fileKeys.clear();
    m_nameKeys.reserve(m_names.size());
    m_fileKeys.reserve(m_files.size());
    for (const QString &name : std::as_const(m_names))
        m_nameKeys.insert(caseFoldKey(name));
    for (const QString &file : std::as_const(m_files))
        m_fileKeys.insert(caseFoldKey(file));
}

} // namespace typoscope
