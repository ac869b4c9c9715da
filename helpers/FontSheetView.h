#pragma once
// The font viewer's sample sheet: the naming strings and facts of one open
// face, a waterfall of sizes, a pangram paragraph and the character set, all
// drawn from that face's own file. Only the part in view is painted, so a
// face with tens of thousands of characters costs no more than a small one.
// Threading: user-interface thread.

#include <QWidget>

#include <memory>

namespace typoscope {

class FontFace;

class FontSheetView : public QWidget {
    Q_OBJECT
public:
    explicit FontSheetView(QWidget *parent = nullptr);
    ~FontSheetView() override;

    // The sheet shows face from now on (nullptr: nothing).
    void setFace(std::unique_ptr<FontFace> face);
    FontFace *face() const { return m_face.get(); }

    // The waterfall's sizes in points.
    static const std::vector<int> &waterfallSizes();
    static QString waterfallText();
    static QStringList pangramLines();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void relayout();

    std::unique_ptr<FontFace> m_face;
    int m_namesHeight = 0;
    int m_waterfallTop = 0;
    int m_pangramTop = 0;
    int m_charactersTop = 0;
    int m_height = 0;
};

} // namespace typoscope
