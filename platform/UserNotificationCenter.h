#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Notifications shown to the user by the desktop.
namespace UserNotificationCenter {

// False when the desktop offers no notification service.
[[nodiscard]] bool isAvailable();

// Hands one notification (no sound) to the desktop and waits, briefly, until it was taken, so that a
// process that quits right after does not lose it. With `defaultAction`, a click on the notification
// is its default action, which the desktop reports to observeDefaultActions. The desktop's id of the
// notification; nullopt when it was not taken.
std::optional<uint> scheduleNotification(const QString& title, const QString& subtitle,
                                         const QString& defaultAction = {});

// Calls `handler` with the id of each notification whose default action the person invokes, as the
// desktop's notification service announces it on the session bus, until `context` is destroyed.
// The service announces the actions of notifications of any process, not only this one's.
void observeDefaultActions(QObject* context, std::function<void(uint id)> handler);

} // namespace UserNotificationCenter
