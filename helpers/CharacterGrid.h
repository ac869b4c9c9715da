#pragma once
// The character map's grid: one cell per shown character, drawn from the open
// face; only the rows in view are drawn, so a face with 30,000 characters
// opens and scrolls as fast as a small one. Threading: user-interface thread.

#include <QAbstractScrollArea>

namespace typoscope {

class CharacterData;
class FontFace;

class CharacterGrid : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kCellSize = 40;
    static constexpr int kGlyphPixels = 26;
    static constexpr int kColumns = 20;

    explicit CharacterGrid(QWidget *parent = nullptr);

    // Shows data's shown characters drawn from face (both outlive the grid's use).
    void setCharacters(FontFace *face, const CharacterData *data);
    int current() const { return m_current; } // index into the shown characters, -1 for none
    void setCurrent(int index);
    int rowCount() const;
    // Paints since the last setCharacters (for the benchmark and the tests).
    int paintCount() const { return m_paints; }

    QSize sizeHint() const override;

signals:
    void currentChanged(int index);
    void activated(int index); // double click or Enter: add to the characters to copy

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    int indexAt(const QPoint &point) const;
    void updateScrollBar();

    FontFace *m_face = nullptr;
    const CharacterData *m_data = nullptr;
    int m_current = -1;
    int m_paints = 0;
};

} // namespace typoscope
