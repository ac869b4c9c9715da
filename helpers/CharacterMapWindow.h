#pragma once
// The character map's window: the face named in "Win.ini" (or chosen in its
// font selector) as a grid of every character it maps, a block filter and a
// search, the magnified current character with its code point, name and
// glyph index, and a "Characters to copy" field copied to the clipboard.
// Threading: user-interface thread.

#include "helpers/CharacterData.h"
#include "platform/FontCatalog.h"

#include <QMainWindow>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;

namespace typoscope {

class CharacterGrid;
class FontFace;
class MagnifiedGlyph;

class CharacterMapWindow : public QMainWindow {
    Q_OBJECT
public:
    // iniPath: "Win.ini"; publishedFolder: where the main program's lists are.
    CharacterMapWindow(const QString &iniPath, const QString &publishedFolder, QWidget *parent = nullptr);
    ~CharacterMapWindow() override;

    // Reads "Win.ini", the published fonts and the installed fonts again and
    // shows the face "Win.ini" names; a face the user chose in the selector
    // stays while it is still listed.
    void reload();

    FontFace *face() const { return m_face.get(); }
    const CharacterData &characters() const { return m_data; }
    CharacterGrid *grid() const { return m_grid; }
    QString statusText() const;

private:
    void showFace(int selectorIndex);
    void fillSelector();
    void showCurrent(int index);
    void addToCopy(int index);
    void search();
    void blockChosen(int index);

    QString m_iniPath;
    QString m_publishedFolder;
    bool m_userChoseFace = false; // in the font selector
    std::vector<CatalogFace> m_catalog;
    std::unique_ptr<FontFace> m_face;
    CharacterData m_data;
    QComboBox *m_fontSelector = nullptr;
    QComboBox *m_blockFilter = nullptr;
    QLineEdit *m_search = nullptr;
    CharacterGrid *m_grid = nullptr;
    MagnifiedGlyph *m_magnified = nullptr;
    QLabel *m_details = nullptr;
    QLineEdit *m_toCopy = nullptr;
    QLabel *m_status = nullptr;
};

} // namespace typoscope
