#include "common/Contrast.h"
#include "HighContrastPalette.h"

#include <QStyle>
#include <QStyleFactory>
#include <QTest>

class ContrastTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void ratiosAsTheGuidelinesCountThem()
    {
        QCOMPARE(qRound(Contrast::ratio(Qt::black, Qt::white)), 21);
        QCOMPARE(Contrast::ratio(Qt::white, Qt::black), Contrast::ratio(Qt::black, Qt::white));
        QCOMPARE(Contrast::ratio(QColor(0x80, 0x80, 0x80), QColor(0x80, 0x80, 0x80)), 1.0);
        // White on the grey #767676 is the lightest grey that still reads at 4.5:1.
        QVERIFY(qAbs(Contrast::ratio(Qt::white, QColor(0x76, 0x76, 0x76)) - 4.54) < 0.01);
        // Alpha does not count: a transparent black is still black.
        QCOMPARE(Contrast::ratio(QColor(0, 0, 0, 0), Qt::white), Contrast::ratio(Qt::black, Qt::white));
    }

    void onlyAHighContrastThemeCountsAsOne()
    {
        QVERIFY(Contrast::isHighContrast(highContrastPalette()));
        // Black on yellow inverted is still high contrast.
        QPalette inverted = highContrastPalette();
        inverted.setColor(QPalette::Window, Qt::white);
        inverted.setColor(QPalette::WindowText, Qt::black);
        QVERIFY(Contrast::isHighContrast(inverted));
        // The ordinary theme: its blue selection under white text reads below 7:1.
        std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
        QVERIFY(!Contrast::isHighContrast(fusion->standardPalette()));
        // One weak pair is enough to make it ordinary.
        QPalette greyButtons = highContrastPalette();
        greyButtons.setColor(QPalette::Button, QColor(0x80, 0x80, 0x80));
        QVERIFY(!Contrast::isHighContrast(greyButtons));
        // The disabled colours are not asked: a theme greys them out.
        QPalette disabled = highContrastPalette();
        disabled.setColor(QPalette::Disabled, QPalette::WindowText, QColor(0x20, 0x20, 0x20));
        QVERIFY(Contrast::isHighContrast(disabled));
    }
};

QTEST_MAIN(ContrastTest)
#include "ContrastTest.moc"
