/*
 * Builds the character map window and keeps its widgets in step with one open face. reload picks a
 * catalog entry and showFace opens it, fills the block filter and hands the face and its
 * CharacterData to the grid. The grid's signals then drive the magnified glyph, the details and
 * the copy field. The window owns both the FontFace and the CharacterData, and the grid holds only
 * pointers to them, so a change of face first gives the grid null pointers and only then frees the
 * old face. Search and the block filter both change which characters CharacterData shows; the grid
 * is then given the data again and its current cell is set.
 */
#include "helpers/CharacterMapWindow.h"

#include "app/WinIni.h"
#include "helpers/CharacterGrid.h"
#include "platform/FontFace.h"
#include "platform/FontPublication.h"
#include "platform/UnicodeData.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

namespace typoscope {

// A selector as wide as a number of characters, whatever its items hold (a
// font list may hold thousands). The toolkit's own policy for this builds
// the item popup at once, which costs more than the rest of the window.
class CharacterWideComboBox : public QComboBox {
public:
    explicit CharacterWideComboBox(int characters) : m_characters(characters) {}
    // Width is the advance of 'x' times the character count and height is one line; the style then
    // adds the frame and the arrow. With 28 characters and a 7-pixel 'x', the text area is 196
    // pixels wide however many items are listed.
    QSize sizeHint() const override
    {
        QStyleOptionComboBox option;
        initStyleOption(&option);
        const QFontMetrics metrics = fontMetrics();
        const QSize text(metrics.horizontalAdvance(QLatin1Char('x')) * m_characters, metrics.height());
        return style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, this);
    }
    // Matching the minimum to the hint keeps the layout from asking QComboBox for its own minimum,
    // which measures the items.
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    int m_characters;
};

// The width of the column beside the grid.
constexpr int kSideWidth = 160;

// The current character's code point, name and glyph index. It keeps a
// fixed size of a few lines so that laying out the window never has to lay
// out its text (the longest character names wrap to five lines).
class CharacterDetails : public QLabel {
public:
    // Eight lines hold the code point line, a name wrapped to as many as five lines and the glyph
    // index line, with one line to spare.
    static constexpr int kLines = 8;
    CharacterDetails()
    {
        setObjectName(QStringLiteral("details"));
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
        setAlignment(Qt::AlignLeft | Qt::AlignTop);
        setTextInteractionFlags(Qt::TextSelectableByMouse);
    }
    // The height comes from the line spacing and not from the text, so setting new text never
    // changes the window's layout.
    QSize sizeHint() const override { return QSize(kSideWidth, fontMetrics().lineSpacing() * kLines); }
    QSize minimumSizeHint() const override { return sizeHint(); }
    // Without height-for-width, the layout never asks this wrapping label to measure its text.
    bool hasHeightForWidth() const override { return false; }
};

// The current character, large.
class MagnifiedGlyph : public QWidget {
public:
    // The glyph's em size in pixels inside the kSideWidth square.
    static constexpr int kPixels = 96;
    explicit MagnifiedGlyph(QWidget *parent = nullptr) : QWidget(parent)
    {
        setObjectName(QStringLiteral("magnified"));
        setFixedSize(kSideWidth, kSideWidth);
    }
    // The face is not owned here; a glyph of -1 leaves only the frame to paint.
    void show(FontFace *face, int glyph)
    {
        m_face = face;
        m_glyph = glyph;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        painter.setPen(QColor(0xA0, 0xA0, 0xA0));
        // Shrinking the rectangle by one pixel keeps the right and bottom edges of the outline
        // inside the widget.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        if (m_face && m_glyph >= 0)
            m_face->drawGlyph(painter, rect(), unsigned(m_glyph), kPixels, Qt::black);
    }

private:
    FontFace *m_face = nullptr;
    // -1 means no glyph, so paintEvent draws only the frame.
    int m_glyph = -1;
};

// Lays out three rows (selectors and search; the grid beside the magnified glyph and details; the
// copy field with its buttons), wires the signals and then reloads, so the window opens already
// showing a face.
CharacterMapWindow::CharacterMapWindow(const QString &iniPath, const QString &publishedFolder, QWidget *parent)
    : QMainWindow(parent), m_iniPath(iniPath), m_publishedFolder(publishedFolder)
{
    setObjectName(QStringLiteral("CharacterMapWindow"));
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);

    auto *top = new QHBoxLayout;
    // Selector widths in characters: 28 for font names and 20 for block names.
    m_fontSelector = new CharacterWideComboBox(28);
    m_fontSelector->setObjectName(QStringLiteral("fontSelector"));
    m_blockFilter = new CharacterWideComboBox(20);
    m_blockFilter->setObjectName(QStringLiteral("blockFilter"));
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("U+4E00, a name or a character"));
    top->addWidget(new QLabel(QStringLiteral("Font:")));
    top->addWidget(m_fontSelector, 2);
    top->addWidget(new QLabel(QStringLiteral("Block:")));
    top->addWidget(m_blockFilter, 1);
    top->addWidget(new QLabel(QStringLiteral("Search:")));
    top->addWidget(m_search, 1);
    layout->addLayout(top);

    auto *middle = new QHBoxLayout;
    m_grid = new CharacterGrid;
    middle->addWidget(m_grid, 1);
    auto *side = new QVBoxLayout;
    m_magnified = new MagnifiedGlyph;
    m_details = new CharacterDetails;
    side->addWidget(m_magnified);
    side->addWidget(m_details);
    side->addStretch(1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    m_toCopy = new QLineEdit;
    m_toCopy->setObjectName(QStringLiteral("charactersToCopy"));
    auto *select = new QPushButton(QStringLiteral("Select"));
    select->setObjectName(QStringLiteral("select"));
    auto *copy = new QPushButton(QStringLiteral("Copy"));
    copy->setObjectName(QStringLiteral("copy"));
    bottom->addWidget(new QLabel(QStringLiteral("Characters to copy:")));
    bottom->addWidget(m_toCopy, 1);
    bottom->addWidget(select);
    bottom->addWidget(copy);
    layout->addLayout(bottom);
    setCentralWidget(central);
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("status"));
    statusBar()->addWidget(m_status, 1);

    // Moving in the grid updates the magnified glyph and details. Activating a cell appends its
    // character to the copy field, as Select does for the current cell.
    connect(m_grid, &CharacterGrid::currentChanged, this, &CharacterMapWindow::showCurrent);
    connect(m_grid, &CharacterGrid::activated, this, &CharacterMapWindow::addToCopy);
    connect(select, &QPushButton::clicked, this, [this] { addToCopy(m_grid->current()); });
    connect(copy, &QPushButton::clicked, this, [this] { QApplication::clipboard()->setText(m_toCopy->text()); });
    connect(m_search, &QLineEdit::returnPressed, this, &CharacterMapWindow::search);
    // Search runs on each edit as well as on Enter, so the grid follows the text as it is typed.
    connect(m_search, &QLineEdit::textEdited, this, &CharacterMapWindow::search);
    // activated fires only on a user's choice, not on setCurrentIndex, so only this path marks the
    // face as the user's, and reload then keeps it.
    connect(m_fontSelector, &QComboBox::activated, this, [this](int index) {
        m_userChoseFace = true;
        showFace(index);
    });
    // Also bound to activated, so filling or resetting the filter from code never refilters.
    connect(m_blockFilter, &QComboBox::activated, this, &CharacterMapWindow::blockChosen);

    setWindowTitle(QStringLiteral("Character Map"));
    resize(1100, 640);
    reload();
}

CharacterMapWindow::~CharacterMapWindow() = default;

QString CharacterMapWindow::statusText() const
{
    return m_status->text();
}

// One item per catalog entry, in catalog order, so a selector index is also an index into
// m_catalog. Clearing first keeps that one-to-one match.
void CharacterMapWindow::fillSelector()
{
    m_fontSelector->clear();
    for (const CatalogFace &face : m_catalog) {
        // Falls back to the family when the entry has no full name, and marks published entries.
        QString label = face.fullName.isEmpty() ? face.family : face.fullName;
        if (face.published)
            label += QStringLiteral(" (loaded)");
        m_fontSelector->addItem(label);
    }
}

void CharacterMapWindow::reload()
{
    // The open face's path and face index are saved before the catalog is rebuilt, because the new
    // catalog's indices may differ.
    const QString previousPath = m_face ? m_face->path() : QString();
    const int previousIndex = m_face ? m_face->sheet().faceIndex : -1;
    const QString name = readCharacterMapFont(m_iniPath);
    m_catalog = selectableFaces(readPublishedFonts(m_publishedFolder));
    fillSelector();
    // Finds an entry by path and face index in the new catalog, or returns -1.
    auto position = [this](const QString &path, int faceIndex) {
        for (std::size_t i = 0; i < m_catalog.size(); ++i) {
            if (m_catalog[i].path == path && m_catalog[i].faceIndex == faceIndex)
                return int(i);
        }
        return -1;
    };
    // A face the user chose stays while it is listed; else the one "Win.ini" names.
    int chosen = m_userChoseFace ? position(previousPath, previousIndex) : -1;
    // The order of choice is: the user's face if still listed, then the face Win.ini names, then
    // the face that was open, then the first entry. With an empty catalog, chosen stays -1.
    const auto named = findCatalogFace(m_catalog, name);
    if (chosen < 0 && named)
        chosen = position(named->path, named->faceIndex);
    if (chosen < 0)
        chosen = position(previousPath, previousIndex);
    if (chosen < 0 && !m_catalog.empty())
        chosen = 0;
    // The face is opened again only when it changes, when nothing could be chosen or when none is
    // open. Otherwise only the selector's current item is set again, since refilling cleared it.
    if (chosen < 0 || position(previousPath, previousIndex) != chosen || !m_face)
        showFace(chosen);
    else
        m_fontSelector->setCurrentIndex(chosen);
    // Reported only when Win.ini names a face that the catalog lacks; this replaces any status
    // that showFace set.
    if (!name.isEmpty() && !named)
        m_status->setText(QStringLiteral("The font \"%1\" is not available; showing %2.")
                              .arg(name, m_face ? m_face->sheet().fullName : QStringLiteral("nothing")));
}

// Detaches the grid before freeing the face and resetting the data, because the grid points at
// both. An index out of range, such as -1, leaves the window empty.
void CharacterMapWindow::showFace(int selectorIndex)
{
    m_grid->setCharacters(nullptr, nullptr);
    m_face.reset();
    m_data = CharacterData();
    if (selectorIndex >= 0 && selectorIndex < int(m_catalog.size())) {
        const CatalogFace &entry = m_catalog[std::size_t(selectorIndex)];
        QString whyNot;
        m_face = FontFace::open(entry.path, entry.faceIndex, &whyNot);
        // Set even when opening fails, so the selector shows the entry that the status message
        // names.
        m_fontSelector->setCurrentIndex(selectorIndex);
        if (!m_face)
            m_status->setText(QStringLiteral("Cannot read \"%1\": %2").arg(entry.path, whyNot));
    }
    m_blockFilter->clear();
    if (!m_face) {
        setWindowTitle(QStringLiteral("Character Map"));
        m_magnified->show(nullptr, -1);
        m_details->clear();
        return;
    }
    m_data = CharacterData(m_face->characters());
    // Item data is the block code. 0 stands for all blocks, the value that blockChosen and search
    // pass to setBlock.
    m_blockFilter->addItem(QStringLiteral("All blocks"), 0);
    const auto &blocks = unicodeBlocks();
    for (int code : m_data.blocksPresent()) {
        const auto block =
            std::find_if(blocks.begin(), blocks.end(), [code](const UnicodeBlock &b) { return b.code == code; });
        // A code with no entry in the block table is listed by its number.
        m_blockFilter->addItem(block != blocks.end() ? block->name : QString::number(code), code);
    }
    m_grid->setCharacters(m_face.get(), &m_data);
    setWindowTitle(m_face->sheet().fullName + QStringLiteral(" - Character Map"));
    m_status->setText(QStringLiteral("%1: %2 characters").arg(m_face->sheet().fullName).arg(m_data.all().size()));
    // Starts on the first character of the new face.
    m_grid->setCurrent(0);
}

void CharacterMapWindow::blockChosen(int index)
{
    // Narrows the shown set, then gives the grid the same data again so that it takes up the new
    // set.
    m_data.setBlock(m_blockFilter->itemData(index).toInt());
    m_grid->setCharacters(m_face.get(), &m_data);
    m_grid->setCurrent(0);
}

void CharacterMapWindow::showCurrent(int index)
{
    // Ignores indices outside the shown set, such as -1 from an empty grid.
    if (!m_face || index < 0 || index >= int(m_data.shown().size()))
        return;
    const MappedCharacter &character = m_data.shown()[std::size_t(index)];
    m_magnified->show(m_face.get(), int(character.glyphIndex));
    m_details->setText(
        QStringLiteral("%1\n%2\nGlyph index %3")
            .arg(CharacterData::codePointText(character.codePoint), unicodeCharacterName(character.codePoint))
            .arg(character.glyphIndex));
}

// Inserts at the field's cursor, replacing any selection. fromUcs4 turns a code point beyond the
// Basic Multilingual Plane, e.g. U+1F600, into two UTF-16 units.
void CharacterMapWindow::addToCopy(int index)
{
    if (index < 0 || index >= int(m_data.shown().size()))
        return;
    const char32_t codePoint = m_data.shown()[std::size_t(index)].codePoint;
    m_toCopy->insert(QString::fromUcs4(&codePoint, 1));
}

void CharacterMapWindow::search()
{
    // An index into the shown characters, or negative when the text matches none.
    int found = m_data.find(m_search->text());
    if (found < 0 && m_data.block() != 0) {
        // Outside the chosen block: look in every block.
        m_data.setBlock(0);
        // Item 0 is All blocks. This does not call blockChosen, which listens only to activated.
        m_blockFilter->setCurrentIndex(0);
        m_grid->setCharacters(m_face.get(), &m_data);
        found = m_data.find(m_search->text());
    }
    // With no match in any block, the current cell stays where it was.
    if (found >= 0)
        m_grid->setCurrent(found);
}

} // namespace typoscope
