#pragma once
// `TForm2`: the window behind Info > "More..": a short note about the maker's
// other work, shown modally.

#include <QDialog>

namespace typoscope {

class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
};

} // namespace typoscope
