/*
 * Builds the options dialog by hand with fixed pixel geometry, and defines a custom spin field for
 * the sample size. SpinEdit keeps its value only as the line edit's text and parses it on each
 * read. TForm3 is filled once from the start-up settings by FormCreate and read back by
 * fillClosingSettings and the two sample accessors. It signals closed after each close so the
 * samples list can repaint.
 */
#include "app/options.h"
#include "platform/InterfaceFonts.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <limits>

namespace typoscope {

SpinEdit::SpinEdit(QWidget *parent) : QAbstractSpinBox(parent)
{
    // The default size holds only until FormCreate puts in the stored size.
    setValue(kDefaultSampleSize);
}

int SpinEdit::value() const
{
    // No number is cached; each read parses whatever text the field holds at that moment.
    return sampleSizeFromText(text());
}

void SpinEdit::setValue(int value)
{
    lineEdit()->setText(QString::number(value));
}

void SpinEdit::stepBy(int steps)
{
    // No bounds, but no wrap-around either at the ends of the integer range.
    const qint64 next = qint64(value()) + qint64(steps) * kIncrement;
    // The sum is formed in 64 bits and then clamped. E.g. 2147483645 stepped up once gives
    // 2147483650, which clamps to 2147483647; 12 stepped down once gives 7.
    setValue(int(std::clamp<qint64>(next, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    // The whole text is selected after a step, so the next keystroke replaces it.
    lineEdit()->selectAll();
}

QSize SpinEdit::sizeHint() const
{
    // The width is fixed at 49, matching the geometry the dialog gives the field; the height
    // follows the style.
    return QSize(49, QAbstractSpinBox::sizeHint().height());
}

QAbstractSpinBox::StepEnabled SpinEdit::stepEnabled() const
{
    // Both arrows are always enabled because there are no bounds to reach.
    return StepUpEnabled | StepDownEnabled;
}

QValidator::State SpinEdit::validate(QString &, int &) const
{
    // Every input is accepted, so typed text is never refused or corrected; value() does all the
    // parsing.
    return QValidator::Acceptable;
}

namespace {

const QColor kSkyBlue(166, 202, 240);
const QColor kGroupColor(212, 234, 247);

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &caption, const QRect &geometry, bool checked)
{
    auto *box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    box->setChecked(checked);
    return box;
}

QGroupBox *group(QWidget *parent, const char *name, const QString &title, const QRect &geometry)
{
    auto *box = new QGroupBox(title, parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(geometry);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Window, kGroupColor);
    box->setPalette(palette);
    // Without auto-fill the palette's Window colour would not be painted, and the box would show
    // the dialog's sky blue instead.
    box->setAutoFillBackground(true);
    return box;
}

} // namespace

TForm3::TForm3(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Options.."));
    setFixedSize(299, 269);
    QFont dialogFont = interfaceFont(QStringLiteral("MS Sans Serif"));
    dialogFont.setPointSize(8);
    // Child controls inherit this 8-point interface font unless they are given their own, as the
    // sample field and the note are.
    setFont(dialogFont);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, kSkyBlue);
    setPalette(palette);
    setAutoFillBackground(true);

    GroupBox1 = group(this, "GroupBox1", QStringLiteral("General "), QRect(6, 4, 287, 100));
    Cbminimize = checkBox(GroupBox1, "Cbminimize", QStringLiteral("Minimize to tray.."), QRect(10, 20, 132, 22), false);
    // These checked states are only the defaults shown until FormCreate applies the stored
    // options.
    Cbopen = checkBox(GroupBox1, "Cbopen", QStringLiteral("Open last folder.."), QRect(10, 44, 132, 22), true);
    cbSplash = checkBox(GroupBox1, "cbSplash", QStringLiteral("Show splash screen"), QRect(10, 68, 132, 22), true);
    Cbsave = checkBox(GroupBox1, "Cbsave", QStringLiteral("Save sample text.."), QRect(150, 20, 132, 22), false);
    Label1 = new QLabel(QStringLiteral("Font Size"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(150, 48, 62, 18);
    sliderfont = new SpinEdit(GroupBox1);
    sliderfont->setObjectName(QStringLiteral("sliderfont"));
    sliderfont->setGeometry(214, 45, 49, 24);
    Label1->setBuddy(sliderfont);

    GroupBox2 = group(this, "GroupBox2", QStringLiteral("Sample text...  "), QRect(6, 108, 287, 56));
    Edit1 = new QLineEdit(kDefaultSampleText, GroupBox2);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    // The field's default limit would cut a longer stored text, and the cut
    // text would be saved over it.
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    Edit1->setGeometry(10, 24, 267, 22);
    QFont editFont = interfaceFont(QStringLiteral("Arial"));
    editFont.setPointSize(8);
    editFont.setBold(true);
    Edit1->setFont(editFont);
    QPalette editPalette = Edit1->palette();
    editPalette.setColor(QPalette::Base, Qt::white);
    editPalette.setColor(QPalette::Text, Qt::black);
    Edit1->setPalette(editPalette);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(12, 176, 32, 32);
    Image1->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(32, 32));
    Label2 = new QLabel(QStringLiteral("You can run Typoscope as standalone application from CD, DVD or USB flash "
                                       "drive. Simply copy Typoscope.exe file to destination drive and run the "
                                       "application!"),
                        this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setGeometry(52, 170, 238, 58);
    Label2->setWordWrap(true);
    Label2->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QFont noteFont = interfaceFont(QStringLiteral("Tahoma"));
    noteFont.setPointSize(8);
    Label2->setFont(noteFont);
    QPalette notePalette = Label2->palette();
    notePalette.setColor(QPalette::WindowText, Qt::blue);
    Label2->setPalette(notePalette);

    Button1 = new QPushButton(QStringLiteral("Close"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setGeometry(112, 236, 75, 25);
    // Not auto-default, so pressing Enter in the sample text field does not trigger Close.
    Button1->setAutoDefault(false);
    // close() on a visible dialog ends in reject() and so in done(), which emits closed.
    connect(Button1, &QPushButton::clicked, this, &TForm3::Button1Click);
}

void TForm3::FormCreate(const OptionsSettings &options)
{
    Cbopen->setChecked(options.open);
    Cbsave->setChecked(options.save);
    Cbminimize->setChecked(options.minimize);
    cbSplash->setChecked(options.splash);
    // An empty stored text falls back to the default sample text, so the field never starts empty.
    Edit1->setText(options.sampleText.isEmpty() ? kDefaultSampleText : options.sampleText);
    // The stored size goes in as text, so any integer, negative or very large, is shown as stored.
    sliderfont->setValue(options.sampleSize);
}

void TForm3::fillClosingSettings(ClosingSettings &values) const
{
    values.save = Cbsave->isChecked();
    values.open = Cbopen->isChecked();
    values.minimize = Cbminimize->isChecked();
    values.splash = cbSplash->isChecked();
    // Both sample values are read from the controls at call time, so text still being edited is
    // included.
    values.sampleSize = sampleSize();
    values.sampleText = SampleText();
}

QString TForm3::SampleText() const
{
    return Edit1->text();
}

int TForm3::sampleSize() const
{
    return sliderfont->value();
}

void TForm3::Button1Click()
{
    close();
}

void TForm3::done(int result)
{
    // The base done() runs first, hiding the dialog and setting its result, so receivers of closed
    // see the dialog already closed.
    QDialog::done(result);
    FormClose();
}

void TForm3::FormClose()
{
    emit closed();
}

} // namespace typoscope
