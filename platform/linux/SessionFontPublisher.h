#pragma once
// One running copy's published fonts: "<id>.fonts" in the publication folder
// (paths as their bytes, each ended by a NUL), replaced atomically by rename,
// beside "<id>.lock", which this copy holds locked (flock) while it runs so
// that readers can tell a running copy from a crashed one. Both files are
// removed by the destructor. Threading: user-interface thread only.

#include <QString>
#include <QStringList>

namespace typoscope {

class SessionFontPublisher {
public:
    explicit SessionFontPublisher(const QString &folder);
    ~SessionFontPublisher();
    SessionFontPublisher(const SessionFontPublisher &) = delete;
    SessionFontPublisher &operator=(const SessionFontPublisher &) = delete;

    // Replaces this copy's list with paths, then sends the session's signal.
    // False when the list could not be written (the signal is still sent, so
    // listeners drop what they had from us).
    bool publish(const QStringList &paths);

    QString listFile() const;

private:
    bool claim();

    QString m_folder;
    QString m_id; // empty until the lock file is in place
    int m_lockFd = -1;
};

} // namespace typoscope
