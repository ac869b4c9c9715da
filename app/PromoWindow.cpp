/*
 * Builds a plain note dialog: a centred two-line label above a single Close button, stacked in a
 * vertical layout that the dialog owns.
 */
#include "app/PromoWindow.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace typoscope {

TForm2::TForm2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("More.."));
    auto *layout = new QVBoxLayout(this);
    auto *text = new QLabel(QStringLiteral("Typoscope is made by Korvanta.\n"
                                           "More tools for type lovers are on the way."),
                            this);
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The Close button reports itself as rejected, so it is wired to reject(), which also ends a
    // running exec() with the Rejected result.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace typoscope
