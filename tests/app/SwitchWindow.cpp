// A window with one switch that allows the mixed state, for the accessibility test: the preferences
// window never shows a mixed switch, so this program shows it to the accessibility bus.
//   veltrane-switchwindow off|on|mixed
#include "app/OnOffSwitchControl.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QWidget>

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    const QString wanted = application.arguments().value(1);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Switch"));
    auto* label = new QLabel(QStringLiteral("Mixed switch"), &window);
    auto* control = new OnOffSwitchControl(&window);
    control->setAccessibleName(label->text());
    control->setAllowsMixedState(true);
    if (wanted == QLatin1String("on"))
        control->setState(OnOffSwitchControl::On);
    else if (wanted == QLatin1String("mixed"))
        control->setState(OnOffSwitchControl::Mixed);
    auto* layout = new QHBoxLayout(&window);
    layout->addWidget(label);
    layout->addWidget(control);
    window.show();
    return QApplication::exec();
}
