#include "operations/TemporaryLoads.h"

#include "platform/Platform.h"

namespace typoscope {

TemporaryLoads::TemporaryLoads(Platform &platform, QStringList &characterMapFonts)
    : m_platform(platform), CharacterMapFonts(characterMapFonts)
{}

void TemporaryLoads::BroadcastFontChange()
{
    m_platform.broadcastFontChange(m_published);
}

void TemporaryLoads::UnloadFontFile(const QString &path)
{
    m_platform.fonts().removeFontResource(path);
    m_published.removeOne(path);
    BroadcastFontChange();
}

void TemporaryLoads::LoadCharacterMapFont(const QString &path)
{
    for (auto entry = CharacterMapFonts.crbegin(); entry != CharacterMapFonts.crend(); ++entry)
        UnloadFontFile(*entry);
    CharacterMapFonts.clear();
    // A file the system refuses is still recorded, and unloaded later to no effect.
    m_platform.fonts().addFontResource(path);
    m_published.append(path);
    CharacterMapFonts.append(path);
}

void TemporaryLoads::ReleaseCharacterMapFonts()
{
    // A copy: each unload broadcasts, and the list stays whole.
    const QStringList loaded = CharacterMapFonts;
    for (auto entry = loaded.crbegin(); entry != loaded.crend(); ++entry)
        UnloadFontFile(*entry);
}

void TemporaryLoads::loadInstalledFont(const QString &path)
{
    m_platform.fonts().addFontResource(path);
    m_published.append(path);
}

} // namespace typoscope
