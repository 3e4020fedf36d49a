#include "app/PrefsController.h"
#include "HighContrastPalette.h"
#include "Sandbox.h"
#include "app/AppDelegate.h"
#include "common/Contrast.h"
#include "app/Popover.h"
#include "app/SitesController.h"
#include "common/Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QMainWindow>
#include <QSignalSpy>
#include <QTest>

namespace {

// Every shown label and button of `panel` gets the room its text asks for and lies inside the panel.
QStringList clipped(QWidget& panel)
{
    QStringList found;
    const QRect inside = panel.rect();
    for (QWidget* widget : panel.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&panel) || widget->window() != panel.window())
            continue;
        const auto* label = qobject_cast<QLabel*>(widget);
        const auto* button = qobject_cast<QAbstractButton*>(widget);
        if (!label && !button)
            continue;
        const QSize wanted =
            label && label->wordWrap() ? QSize(0, label->heightForWidth(label->width())) : widget->sizeHint();
        const QRect placed(widget->mapTo(&panel, QPoint(0, 0)), widget->size());
        if (widget->width() < wanted.width() || widget->height() < wanted.height() ||
            !inside.contains(placed))
            found.append(QStringLiteral("%1 (%2x%3, wants %4x%5)")
                             .arg(label ? label->text() : button->text())
                             .arg(widget->width())
                             .arg(widget->height())
                             .arg(wanted.width())
                             .arg(wanted.height()));
    }
    return found;
}

} // namespace

// The windows in every language, at the desktop's font and at a 20-point one (large text); the 2x run
// of this test (QT_SCALE_FACTOR=2) does the same at double scale.
class PrefsControllerTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { m_desktopFont = QApplication::font(); }

    void nothingIsClipped_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<int>("points");
        // Catalogues pile up in the application: English first, then each language overrides the last.
        for (const QLocale& locale :
             {QLocale::c(), QLocale(QLocale::German), QLocale(QLocale::French), QLocale(QLocale::Spanish)}) {
            for (const int points : {0, 20})
                QTest::addRow("%s, %d pt", qPrintable(locale.name()), points) << locale << points;
        }
    }

    void nothingIsClipped()
    {
        QFETCH(QLocale, locale);
        QFETCH(int, points);
        Sandbox sandbox;
        Translations::install(locale);
        QFont font = m_desktopFont;
        if (points > 0)
            font.setPointSize(points);
        QApplication::setFont(font);
        AppDelegate::initialize(BuiltSuite::bundle());
        {
            PrefsController controller;
            QMainWindow& window = *controller.prefsView();
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            QVERIFY2(clipped(window).isEmpty(), qPrintable(clipped(window).join(QStringLiteral("; "))));
            for (Popover* popover : {controller.popover(), controller.prefsPopover()}) {
                QAbstractButton* opener =
                    popover == controller.popover()
                        ? window.findChild<QAbstractButton*>(QStringLiteral("popoverButton"))
                        : controller.prefsPopoverButton();
                QTest::mouseClick(opener, Qt::LeftButton);
                QVERIFY(QTest::qWaitForWindowExposed(popover));
                QVERIFY2(clipped(*popover).isEmpty(),
                         qPrintable(clipped(*popover).join(QStringLiteral("; "))));
                popover->close();
            }
            // The "Sites" window, once the worker has answered and its status line says so.
            controller.showSites();
            SitesController& sites = *controller.sitesController();
            QVERIFY(QTest::qWaitForWindowExposed(sites.window()));
            QSignalSpy read(&sites, &SitesController::keptSitesRead);
            QVERIFY(sites.hasReadKeptSites() || read.wait(60000));
            // The status line changed with the answer: its layout comes with the next event loop.
            QTRY_VERIFY2(clipped(*sites.window()).isEmpty(),
                         qPrintable(clipped(*sites.window()).join(QStringLiteral("; "))));
        }
    }

    // Under a high-contrast desktop theme the window drops its own dark look: its texts and the switch
    // are drawn in the theme's colours and read at 7:1 against what lies behind them.
    void aHighContrastThemeIsKept()
    {
        Sandbox sandbox;
        Translations::install(QLocale::c());
        QApplication::setFont(m_desktopFont);
        const QPalette desktop = QApplication::palette();
        QApplication::setPalette(highContrastPalette());
        AppDelegate::initialize(BuiltSuite::bundle());
        {
            PrefsController controller;
            QMainWindow& window = *controller.prefsView();
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window));
            const QImage image = window.grab().toImage();
            const qreal ratio = image.devicePixelRatio();
            for (const QString& name : {QStringLiteral("enabledLabel"), QStringLiteral("enabledDetailLabel"),
                                        QStringLiteral("titleLabel")}) {
                auto* label = window.findChild<QLabel*>(name);
                QVERIFY2(label, qPrintable(name));
                const QRect area(label->mapTo(&window, QPoint(0, 0)) * ratio, label->size() * ratio);
                const QColor behind = image.pixelColor(area.topLeft());
                double best = 1.0;
                for (int y = area.top(); y <= area.bottom(); ++y) {
                    for (int x = area.left(); x <= area.right(); ++x)
                        best = std::max(best, Contrast::ratio(image.pixelColor(x, y), behind));
                }
                QVERIFY2(best >= 7.0,
                         qPrintable(QStringLiteral("%1: %2:1 on %3").arg(name).arg(best).arg(behind.name())));
            }
            auto* control = window.findChild<QWidget*>(QStringLiteral("prefsEnabledButton"));
            QVERIFY(control && Contrast::isHighContrast(control->palette()));
        }
        QApplication::setPalette(desktop);
    }

private:
    QFont m_desktopFont;
};

QTEST_MAIN(PrefsControllerTest)
#include "PrefsControllerTest.moc"
