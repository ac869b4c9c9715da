#pragma once
// The settings storage of the main window: the INI image of the settings file
// plus the storage layer the window placement store goes through, which
// reloads the image from the file before each read or write and writes the
// whole image back after each write. The image is written to the file once
// more when the storage is destroyed. A file that cannot be written (one
// read only in part, a folder we may not write in) is said once on standard
// error, with the reason; a file marked read-only is silently never written.
// Temporaries a killed run left beside the file are removed at construction.
// Threading: user-interface thread.

#include "app/IniFile.h"

#include <QPoint>
#include <QRect>
#include <QString>

#include <optional>

namespace typoscope {

class IniStorage {
public:
    // Loads the file into the image (a missing file gives an empty image).
    explicit IniStorage(const QString &fileName);
    ~IniStorage();
    IniStorage(const IniStorage &) = delete;
    IniStorage &operator=(const IniStorage &) = delete;

    const QString &fileName() const { return m_fileName; }

    // The image itself: the program's own reads and writes act on it directly,
    // without reload or flush.
    IniFile &image() { return m_image; }

    // Through the storage layer.
    QString readString(const QString &section, const QString &key, const QString &defaultValue);
    int readInteger(const QString &section, const QString &key, int defaultValue);
    // Also takes TRUE/YES/Y and FALSE/NO/N.
    bool readBoolean(const QString &section, const QString &key, bool defaultValue);
    void writeString(const QString &section, const QString &key, const QString &value);
    void writeInteger(const QString &section, const QString &key, int value);

    // A batch of updates: no reload inside it, one flush at its end.
    void beginUpdate();
    void endUpdate();

    void reload();
    bool flush();
    // Writes the image now; the destructor then writes nothing more.
    bool finalWrite();

private:
    void beforeAccess();
    void afterWrite();
    bool writeImage();

    QString m_fileName;
    IniFile m_image;
    int m_updateDepth = 0;
    bool m_writtenInBatch = false;
    bool m_finalWriteDone = false;
    bool m_unsavableReported = false;
};

// The window placement and the colour grid's two indices, as the placement
// store keeps them. Rectangles follow the old RECT convention: right and
// bottom lie just past the window.
struct FormPlacement {
    enum ShowCommand { Normal = 1, Minimized = 2, Maximized = 3 };
    enum Flag { SetMinPosition = 1, RestoreToMaximized = 2 };

    int showCmd = Normal;
    int flags = 0;
    int pixelsPerInch = 96;
    QPoint minPosition{-1, -1};
    QPoint maxPosition{-1, -1};
    int normalLeft = 0, normalTop = 0, normalRight = 0, normalBottom = 0;
    bool hasNormalRect = false; // false when NormPos was unreadable
    int backgroundIndex = 15;
    int foregroundIndex = 0;

    QRect normalRect() const
    {
        return QRect(normalLeft, normalTop, normalRight - normalLeft, normalBottom - normalTop);
    }
    void setNormalRect(const QRect &rect);
    // The state to come back in: never minimised, so the window is within reach.
    bool opensMaximized() const;
};

// `formstorage`: the window placement store of the main window, under the
// section "MainForm".
class FormStorage {
public:
    explicit FormStorage(IniStorage &storage, const QString &section = QStringLiteral("MainForm"));

    // Reloads the file, writes every placement key and the colour indices,
    // and writes the file.
    void save(const FormPlacement &placement);
    // nullopt when no placement was stored (FormVersion absent or negative).
    std::optional<FormPlacement> restore();

private:
    IniStorage &m_storage;
    QString m_section;
};

} // namespace typoscope
