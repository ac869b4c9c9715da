#include "operations/SampleDrag.h"

#include "platform/PathCodec.h"

#include <QAbstractItemView>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QRandomGenerator>

#include <algorithm>
#include <cstdlib>

namespace typoscope {

QStringList selectedEntries(const QAbstractItemView &list)
{
    QModelIndexList rows = list.selectionModel()->selectedRows();
    std::sort(rows.begin(), rows.end(), [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    QStringList entries;
    entries.reserve(rows.size());
    for (const QModelIndex &row : rows)
        entries << row.data(Qt::DisplayRole).toString();
    return entries;
}

SampleDrag::SampleDrag(QAbstractItemView &list, QObject *parent) : QObject(parent), m_list(list)
{
    // Another running copy of the program cannot make the same token.
    quint64 random[2];
    QRandomGenerator::system()->fillRange(random);
    m_token = QByteArray(reinterpret_cast<const char *>(random), sizeof random).toHex();
    // A press on a selected entry keeps the selection until the release, so
    // the whole selection can be dragged; the list never starts a drag itself,
    // since this filter takes every move while the button is held.
    m_list.setDragEnabled(true);
    m_list.viewport()->installEventFilter(this);
}

bool SampleDrag::isOurs(const QMimeData *data) const
{
    return data && data->hasFormat(QString::fromLatin1(kSamplesDragFormat)) &&
           data->data(QString::fromLatin1(kSamplesDragFormat)) == m_token;
}

QMimeData *SampleDrag::makeMimeData() const
{
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(kSamplesDragFormat), m_token);
    // Written from the names' bytes: a name that is not UTF-8 still names its file.
    QByteArray uris;
    for (const QString &entry : selectedEntries(m_list))
        uris += "file://" + encodePath(entry).toPercentEncoding("/") + "\r\n";
    data->setData(QStringLiteral("text/uri-list"), uris);
    return data;
}

bool SampleDrag::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        m_armed = mouse->button() == Qt::LeftButton && m_list.model() && m_list.model()->rowCount() > 0;
        m_pressedAt = mouse->position().toPoint();
        break;
    }
    case QEvent::MouseMove: {
        const auto *mouse = static_cast<QMouseEvent *>(event);
        if (!m_armed || !(mouse->buttons() & Qt::LeftButton)) {
            m_armed = false;
            break;
        }
        if (m_list.model()->rowCount() == 0) {
            m_armed = false;
            return true;
        }
        const QPoint moved = mouse->position().toPoint() - m_pressedAt;
        if (std::max(std::abs(moved.x()), std::abs(moved.y())) >= kDragDistance) {
            m_armed = false;
            start();
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        m_armed = false;
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

void SampleDrag::start()
{
    if (selectedEntries(m_list).isEmpty())
        return;
    emit dragStarted();
    // Qt deletes the drag when it ends.
    auto *drag = new QDrag(&m_list);
    drag->setMimeData(makeMimeData());
    drag->exec(Qt::CopyAction, Qt::CopyAction);
}

} // namespace typoscope
