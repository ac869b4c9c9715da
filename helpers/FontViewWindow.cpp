/*
 * Opens the given font file once, at construction, and shows either its sample sheet or an error
 * message in its place. A Type 1 metrics file opens through a load name built by type1LoadName,
 * and each later open of another face uses the same load name. The face selector, built only for
 * collections, reopens a face on each change and hands it to the sheet, which then owns it.
 */
#include "helpers/FontViewWindow.h"

#include "helpers/FontSheetView.h"
#include "platform/FontFace.h"
#include "platform/PathCodec.h"
#include "platform/Platform.h"
#include "samples/SampleRules.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace typoscope {

QString fontViewLoadName(Platform &platform, const QString &path)
{
    // The match ignores case, so .PFM opens the same way.
    if (path.endsWith(QStringLiteral(".pfm"), Qt::CaseInsensitive))
        return type1LoadName(platform, path);
    return path;
}

FontViewWindow::FontViewWindow(Platform &platform, const QString &path, int faceIndex, QWidget *parent)
    : QMainWindow(parent), m_platform(platform), m_path(path), m_loadName(fontViewLoadName(platform, path))
{
    setObjectName(QStringLiteral("FontViewWindow"));
    QString whyNot;
    auto face = FontFace::open(m_loadName, faceIndex, &whyNot);
    const QString shownPath = m_path; // decoded for showing only
    if (!face) {
        m_error = QStringLiteral("Cannot read the font file \"%1\".\n\n%2").arg(shownPath, whyNot);
        auto *message = new QLabel(m_error);
        message->setObjectName(QStringLiteral("errorMessage"));
        message->setWordWrap(true);
        message->setTextFormat(Qt::PlainText);
        message->setMargin(24);
        setCentralWidget(message);
        setWindowTitle(QStringLiteral("Font Viewer"));
        resize(520, 200);
        return;
    }
    m_loaded = true;
    auto *central = new QWidget;
    auto *layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    const int faceCount = face->sheet().faceCount;
    // Each other face is opened only to read its full name for the list; one that cannot be opened
    // is listed as unreadable.
    if (faceCount > 1) {
        auto *row = new QHBoxLayout;
        row->setContentsMargins(8, 8, 8, 0);
        auto *faces = new QComboBox;
        faces->setObjectName(QStringLiteral("faceSelector"));
        for (int i = 0; i < faceCount; ++i) {
            QString unused;
            const auto other = i == face->sheet().faceIndex ? nullptr : FontFace::open(m_loadName, i, &unused);
            const QString name = i == face->sheet().faceIndex ? face->sheet().fullName
                                 : other                      ? other->sheet().fullName
                                                              : QStringLiteral("(unreadable)");
            faces->addItem(QStringLiteral("%1: %2").arg(i).arg(name));
        }
        // Set before connecting, so this does not reopen the face already shown.
        faces->setCurrentIndex(face->sheet().faceIndex);
        row->addWidget(new QLabel(QStringLiteral("Face:")));
        row->addWidget(faces, 1);
        layout->addLayout(row);
        connect(faces, &QComboBox::currentIndexChanged, this, &FontViewWindow::showFace);
    }
    m_sheet = new FontSheetView;
    auto *scroll = new QScrollArea;
    scroll->setWidget(m_sheet);
    scroll->setWidgetResizable(true);
    layout->addWidget(scroll);
    setCentralWidget(central);
    m_sheet->setFace(std::move(face));
    setWindowTitle(m_sheet->face()->sheet().fullName + QStringLiteral(" - Font Viewer"));
    resize(960, 760);
}

void FontViewWindow::showFace(int faceIndex)
{
    QString whyNot;
    // A face that fails to open leaves the sheet and the title as they were.
    if (auto face = FontFace::open(m_loadName, faceIndex, &whyNot)) {
        setWindowTitle(face->sheet().fullName + QStringLiteral(" - Font Viewer"));
        m_sheet->setFace(std::move(face));
    }
}

} // namespace typoscope
