// veltrane-testtool write KEY COUNT    stores KEY = 0..COUNT-1 in the shared domain, flushing each time
// veltrane-testtool post NAME [true|false]
//                                      posts a broadcast, with "enabled" when a value is given
// veltrane-testtool observe NAME       prints "NAME enabled=<value|none>" for the first broadcast, then ends
#include "common/Names.h"
#include "platform/DistributedNotificationCenter.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QTimer>

#include <cstdio>

namespace {

// Each value is flushed before the next is set, so the shared file is written COUNT times, holding
// 0 through COUNT-1 in turn. The first failed synchronize ends the tool with 1.
int write(const QString& key, int count)
{
    auto& defaults = UserDefaults::standardUserDefaults();
    defaults.addSuiteNamed(QString(Names::suiteName));
    for (int i = 0; i < count; ++i) {
        defaults.setObject(i, key);
        if (!defaults.synchronize())
            return 1;
    }
    return 0;
}

int post(const QString& name, const QStringList& rest)
{
    QVariantMap userInfo;
    // Any word other than "true", a misspelt one included, posts enabled=false. With no word, the
    // key is left out altogether.
    if (!rest.isEmpty())
        userInfo.insert(QStringLiteral("enabled"), rest.first() == QLatin1String("true"));
    DistributedNotificationCenter::defaultCenter().postNotificationName(name, userInfo);
    return 0;
}

int observe(const QString& name)
{
    QObject context;
    DistributedNotificationCenter::defaultCenter().addObserver(
        name, &context, [name](const QVariantMap& info) {
            const QString enabled =
                info.contains(QStringLiteral("enabled"))
                    ? (info.value(QStringLiteral("enabled")).toBool() ? QStringLiteral("true")
                                                                      : QStringLiteral("false"))
                    : QStringLiteral("none");
            std::printf("%s enabled=%s\n", qPrintable(name), qPrintable(enabled));
            std::fflush(stdout);
            QCoreApplication::quit();
        });
    // "ready" is printed only after the observer is added, so a test can wait for this line before
    // it posts.
    std::printf("ready\n");
    std::fflush(stdout);
    // Exit code 3 marks 20 s without a matching broadcast. quit() from the observer makes exec
    // return 0.
    QTimer::singleShot(20000, qApp, [] { QCoreApplication::exit(3); });
    return QCoreApplication::exec();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    // write and post accept extra arguments, while observe needs exactly one name. Anything else
    // prints the usage and ends with 2.
    if (args.size() >= 3 && args[0] == QLatin1String("write"))
        return write(args[1], args[2].toInt());
    if (args.size() >= 2 && args[0] == QLatin1String("post"))
        return post(args[1], args.mid(2));
    if (args.size() == 2 && args[0] == QLatin1String("observe"))
        return observe(args[1]);
    std::fprintf(stderr, "usage: veltrane-testtool write KEY COUNT | post NAME [bool] | observe NAME\n");
    return 2;
}
