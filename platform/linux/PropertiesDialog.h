#pragma once
// Our own property sheet of a folder or file, for desktops whose file
// manager does not answer: name, folder, size or number of entries, type,
// modified date, owner and permissions, and for a font file its full name,
// family, style, version and font type. Threading: user-interface thread.

#include <QDialog>

namespace typoscope {

class PropertiesDialog : public QDialog {
    Q_OBJECT
public:
    explicit PropertiesDialog(const QString &path, QWidget *parent = nullptr);

    // The rows shown, caption and value, in order (for the tests).
    QList<QPair<QString, QString>> rows() const { return m_rows; }

private:
    QList<QPair<QString, QString>> m_rows;
};

} // namespace typoscope
