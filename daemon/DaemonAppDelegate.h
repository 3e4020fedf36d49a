#pragma once

#include "daemon/SettledQuits.h"
#include "platform/FileEventStream.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

// The browser watcher: starts one cleaning worker for every browser that quits and stays closed
// (`SettledQuits`), and keeps the list
// of installed browsers in the shared domain current. Everything runs on the main thread's event loop.
class DaemonAppDelegate : public QObject
{
    Q_OBJECT

public:
    DaemonAppDelegate();
    ~DaemonAppDelegate() override;

    void awakeFromNib();
    void applicationDidFinishLaunching();
    // Creates and starts the stream on the application folders, once per process.
    void watchApplicationsFolder();
    // The bundle identifiers of the installed browsers, in probe order.
    [[nodiscard]] QStringList checkForInstalledBrowsers() const;
    // Publishes checkForInstalledBrowsers() as enabledBrowsersArray and flushes it, every time.
    void updateEnabledBrowsers();
    void appTerminated(const QString& applicationName, const QString& bundleIdentifier,
                       qint64 lastRunningDate, bool restarted);
    // A worker's notification is on the desktop; a click on it opens "Recent clean-ups".
    void notificationShown(const QVariantMap& userInfo);
    void notificationClicked(uint id);

    [[nodiscard]] FileEventStream* _applicationstream() const { return m_applicationstream.get(); }
    void set_applicationstream(std::unique_ptr<FileEventStream> stream);

private:
    void startWorker(const QString& browser);

    std::unique_ptr<FileEventStream> m_applicationstream;
    SettledQuits m_quits;
    // The ids of the workers' latest notifications, oldest first.
    QList<uint> m_notifications;
};
