// Renders the on/off switch in each of its states, on the window background of the theme.
#include "ShotWriter.h"

#include "app/OnOffSwitchControl.h"
#include "common/Translations.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTest>

#include <functional>
#include <vector>

namespace {

// A window holding one switch per entry of `states`, each set up by `prepare`.
class Sample : public QWidget
{
public:
    // `prepare` runs before setState, so whatever it sets on a switch, such as allowing the mixed
    // state, is already in force when the state is applied.
    Sample(const std::vector<int>& states, const std::function<void(OnOffSwitchControl&)>& prepare = {})
    {
        // The layout and every switch are created with this window as parent, so Qt deletes them
        // together with it.
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(10, 10, 10, 10);
        layout->setSpacing(12);
        for (const int state : states) {
            auto* control = new OnOffSwitchControl(this);
            if (prepare)
                prepare(*control);
            control->setState(state);
            layout->addWidget(control);
            // Non-owning pointers in the order of `states`, kept only so that first() can reach a
            // switch.
            m_switches.push_back(control);
        }
    }

    // The switch of the first state; `states` must not have been empty.
    [[nodiscard]] OnOffSwitchControl& first() const { return *m_switches.front(); }

private:
    std::vector<OnOffSwitchControl*> m_switches;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    Translations::install();
    // Exit code 2 for a missing folder argument, kept apart from the 1 that reports an unwritten
    // shot.
    if (argc < 2) {
        qWarning("usage: %s <folder>", argv[0]);
        return 2;
    }
    const ShotWriter writer(application, QString::fromLocal8Bit(argv[1]));
    using S = OnOffSwitchControl;

    Sample off({S::Off});
    writer.save(QStringLiteral("switch-off"), off);
    Sample on({S::On});
    writer.save(QStringLiteral("switch-on"), on);
    Sample mixed({S::Off, S::Mixed, S::On}, [](S& control) { control.setAllowsMixedState(true); });
    writer.save(QStringLiteral("switch-mixed"), mixed);
    Sample disabled({S::Off, S::On}, [](S& control) { control.setEnabled(false); });
    writer.save(QStringLiteral("switch-disabled"), disabled);

    // Six shots, schemes 0 to 5 inclusive; each Sample is built anew in its pass and destroyed at
    // the end of it.
    for (int scheme = 0; scheme <= 5; ++scheme) {
        Sample colours({S::Off, S::On}, [scheme](S& control) {
            control.cell().setOnOffSwitchControlColors(scheme);
            control.cell().setOnOffSwitchCustomOnColor(QColor(0x8e, 0x44, 0xad, 0xa0),
                                                       QColor(0xe6, 0x7e, 0x22, 0xa0));
        });
        writer.save(QStringLiteral("switch-scheme-%1").arg(scheme), colours);
    }

    Sample focused({S::Off});
    // Shown and activated before the Tab key; the wait of up to 2000 ms is not checked, so a shot
    // is written even if activation never comes.
    focused.show();
    focused.activateWindow();
    (void)QTest::qWaitForWindowActive(&focused, 2000);
    // By the Tab key, as a person moves the focus: the ring shows for keyboard focus only.
    QTest::keyClick(&focused, Qt::Key_Tab);
    writer.save(QStringLiteral("switch-focused"), focused);

    Sample dragged({S::Off});
    dragged.show();
    (void)QTest::qWaitForWindowExposed(&dragged, 2000);
    // Pressed and moved but not released until both shots are taken, so both show the switch in
    // the middle of a drag.
    QTest::mousePress(&dragged.first(), Qt::LeftButton, {}, QPoint(15, 13));
    QTest::mouseMove(&dragged.first(), QPoint(38, 13));
    writer.save(QStringLiteral("switch-dragging"), dragged);
    // Set only after the first dragging shot, so only the debug shot is taken with it set; it
    // stays set for the rest of the process.
    qputenv("ZubOnOffButtonCellDebug", "1");
    writer.save(QStringLiteral("switch-dragging-debug"), dragged);
    QTest::mouseRelease(&dragged.first(), Qt::LeftButton, {}, QPoint(38, 13));

    // Exit code 0 only when allWritten() reports every shot as written.
    return writer.allWritten() ? 0 : 1;
}
