/*
 * Handles the D-Bus side of a helper program: claiming its single-instance bus name, answering a
 * close request, and listening for the main program's font-change signal. claimSingleInstance asks
 * any current holder to close, exports a HelperCloseTarget, then takes the name with replacement
 * allowed both ways, and runs onClose if the name is later lost. Both receivers are parented to
 * the caller's context, so they live as long as it does.
 */
#include "platform/HelperSession.h"

#include "platform/ExternalPrograms.h"
#include "platform/FontPublication.h"
#include "platform/linux/HelperSession.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QTimer>

namespace typoscope {

HelperCloseTarget::HelperCloseTarget(std::function<void()> onClose, QObject *parent)
    : QObject(parent), m_onClose(std::move(onClose))
{}

void HelperCloseTarget::Close()
{
    // Deferred so that the reply to Close goes out before the helper starts closing.
    QTimer::singleShot(0, this, [this] { m_onClose(); });
}

bool claimSingleInstance(const QString &busName, QObject *context, std::function<void()> onClose)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Without a session bus no instance can be claimed, and false is returned.
    if (!bus.isConnected() || !bus.interface())
        return false;
    QDBusConnectionInterface *names = bus.interface();
    if (names->isServiceRegistered(busName)) {
        QDBusMessage close =
            QDBusMessage::createMethodCall(busName, kHelperObjectPath, kHelperInterface, QStringLiteral("Close"));
        // Blocks for up to kHelperCloseTimeoutMs while the holder answers; the reply itself is not
        // looked at.
        bus.call(close, QDBus::Block, kHelperCloseTimeoutMs);
    }
    auto *target = new HelperCloseTarget(onClose, context);
    bus.registerObject(kHelperObjectPath, target, QDBusConnection::ExportScriptableSlots);
    // Replacing the holder: a copy that did not answer the close request
    // loses the name all the same and closes on that.
    const auto reply = names->registerService(busName, QDBusConnectionInterface::ReplaceExistingService,
                                              QDBusConnectionInterface::AllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered)
        return false;
    // Losing the name later, as to a newer copy that replaces this one, runs onClose on a later
    // turn of the event loop.
    QObject::connect(names, &QDBusConnectionInterface::serviceUnregistered, context,
                     [busName, onClose](const QString &name) {
                         if (name == busName)
                             QTimer::singleShot(0, onClose);
                     });
    return true;
}

bool listenForFontChange(QObject *context, std::function<void()> onChange)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    auto *receiver = new FontChangeReceiver(std::move(onChange), context);
    // An empty service name matches the signal from any sender.
    return bus.connect(QString(), kFontChangeObjectPath, kFontChangeInterface, kFontChangeSignal, receiver,
                       SLOT(changed()));
}

FontChangeReceiver::FontChangeReceiver(std::function<void()> onChange, QObject *parent)
    : QObject(parent), m_onChange(std::move(onChange))
{}

void FontChangeReceiver::changed()
{
    m_onChange();
}

} // namespace typoscope
