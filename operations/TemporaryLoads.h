#pragma once
// Fonts the program makes available to other programs without installing
// them: the files loaded for the character map (`CharacterMapFonts`, owned by
// the main window) and the file an install loads, with the font-change
// broadcast that tells the session about them. A paint's loads never pass
// through here and are never published. Threading: user-interface thread only.

#include <QString>
#include <QStringList>

namespace typoscope {

class Platform;

class TemporaryLoads {
public:
    TemporaryLoads(Platform &platform, QStringList &characterMapFonts);

    // Tells the session which files this process now publishes.
    void BroadcastFontChange();
    // Unloads one file, then one broadcast.
    void UnloadFontFile(const QString &path);
    // Unloads the previous character map file(s), last first, and loads path
    // in their place. Sends no broadcast of its own: the caller sends one.
    void LoadCharacterMapFont(const QString &path);
    // Unloads every character map file, last first, one broadcast each; the
    // list itself is left as it is.
    void ReleaseCharacterMapFonts();
    // The install's load of the file it put in the Fonts folder; it stays
    // loaded and published for the rest of the run.
    void loadInstalledFont(const QString &path);

    // The files loaded through here and not unloaded, in load order.
    const QStringList &publishedFonts() const { return m_published; }

private:
    Platform &m_platform;
    QStringList &CharacterMapFonts;
    QStringList m_published;
};

} // namespace typoscope
