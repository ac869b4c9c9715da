#pragma once
// ExternalPrograms on Linux: helpers found and closed over the session bus,
// programs started detached with their arguments as given.

#include "platform/ExternalPrograms.h"

namespace typoscope {

class LinuxExternalPrograms : public ExternalPrograms {
public:
    bool helperRunning(const QString &busName) override;
    bool closeHelper(const QString &busName) override;
    bool startDetached(const QString &program, const QStringList &arguments) override;
    bool isExecutableFile(const QString &path) override;
};

} // namespace typoscope
