#pragma once
// The font viewer's window: the sample sheet of the file given, a face
// selector for collections, and in place of the sheet a plain message when
// the file cannot be read. It installs nothing. Threading: user-interface
// thread.

#include <QMainWindow>

namespace typoscope {

class Platform;
class FontFace;
class FontSheetView;

// The load name a font file opens with: a Type 1 metrics file (.pfm, any
// case) with its outline file found beside it, any other file as it is.
QString fontViewLoadName(Platform &platform, const QString &path);

class FontViewWindow : public QMainWindow {
    Q_OBJECT
public:
    FontViewWindow(Platform &platform, const QString &path, int faceIndex, QWidget *parent = nullptr);

    // False when the file could not be read; the window then shows why.
    bool loaded() const { return m_loaded; }
    QString errorText() const { return m_error; }
    FontSheetView *sheet() const { return m_sheet; }

private:
    void showFace(int faceIndex);

    Platform &m_platform;
    QString m_path;
    QString m_loadName;
    FontSheetView *m_sheet = nullptr;
    bool m_loaded = false;
    QString m_error;
};

} // namespace typoscope
