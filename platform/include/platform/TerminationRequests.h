#pragma once
// SIGTERM, SIGINT and SIGHUP delivered as a Qt signal on the user-interface
// thread: a session that ends, or a `kill`, closes the program the way its
// close box does, with the settings written. A second signal ends it at once.
// One instance per process. Threading: user-interface thread.

#include <QObject>

namespace typoscope {

class TerminationRequests : public QObject {
    Q_OBJECT
public:
    explicit TerminationRequests(QObject *parent = nullptr);
    ~TerminationRequests() override;

signals:
    void requested();
};

} // namespace typoscope
