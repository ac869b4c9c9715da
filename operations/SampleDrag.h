#pragma once
// The drag of the samples list's selected entries. It starts once the left
// button, pressed on a list with entries, has moved 10 pixels; a plain click
// starts none. It carries a private type holding a token of this list, so the
// folder tree accepts exactly this list's drags, and the files as URLs for a
// file manager, offering the copy only (a move would delete the sources).
// It watches the list's viewport, whatever the list's own class.
// Threading: user-interface thread.

#include <QByteArray>
#include <QObject>
#include <QPoint>
#include <QStringList>

class QAbstractItemView;
class QMimeData;

namespace typoscope {

inline constexpr int kDragDistance = 10;
inline constexpr char kSamplesDragFormat[] = "application/x-typoscope-samples";

// The entries selected in the list, in list order.
QStringList selectedEntries(const QAbstractItemView &list);

class SampleDrag : public QObject {
    Q_OBJECT
public:
    SampleDrag(QAbstractItemView &list, QObject *parent = nullptr);

    // Whether data comes from a drag of this list.
    bool isOurs(const QMimeData *data) const;
    // The data a drag of the current selection carries.
    QMimeData *makeMimeData() const;

signals:
    void dragStarted();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void start();

    QAbstractItemView &m_list;
    QByteArray m_token;
    QPoint m_pressedAt;
    bool m_armed = false;
};

} // namespace typoscope
