#pragma once
// `TForm3`, the options dialog. Its controls hold the user's options and the
// live sample text and size for the whole run; the samples list reads them
// each time it paints. Threading: user-interface thread.

#include "app/ProgramSettings.h"

#include <QAbstractSpinBox>
#include <QDialog>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace typoscope {

// A spin field without bounds that keeps whatever is typed: text that is not
// an integer reads as 0, and the arrows step by 5 from the current value.
class SpinEdit : public QAbstractSpinBox {
    Q_OBJECT
public:
    static constexpr int kIncrement = 5;

    explicit SpinEdit(QWidget *parent = nullptr);
    int value() const;
    void setValue(int value);
    void stepBy(int steps) override;
    QSize sizeHint() const override;

protected:
    StepEnabled stepEnabled() const override;
    QValidator::State validate(QString &input, int &pos) const override;
};

class TForm3 : public QDialog {
    Q_OBJECT
public:
    explicit TForm3(QWidget *parent = nullptr);

    // Puts the options read at start-up into the controls. Selecting the
    // start folder (options.startFolder) is the main window's part.
    void FormCreate(const OptionsSettings &options);
    // The dialog's share of what the close handler writes.
    void fillClosingSettings(ClosingSettings &values) const;

    // `SampleText` and the sample size, as the samples list reads them.
    QString SampleText() const;
    int sampleSize() const;

    QGroupBox *GroupBox1 = nullptr; // "General "
    QGroupBox *GroupBox2 = nullptr; // "Sample text...  "
    QCheckBox *Cbminimize = nullptr;
    QCheckBox *Cbsave = nullptr;
    QCheckBox *Cbopen = nullptr;
    QCheckBox *cbSplash = nullptr;
    QLabel *Label1 = nullptr; // "Font Size"
    SpinEdit *sliderfont = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLabel *Image1 = nullptr; // the note's icon
    QLabel *Label2 = nullptr; // the note
    QPushButton *Button1 = nullptr;

    void Button1Click();

signals:
    // Every close (Close, the close box, Escape): the samples list is to be
    // repainted so it picks up the new text and size.
    void closed();

protected:
    void done(int result) override;

private:
    void FormClose();
};

} // namespace typoscope
