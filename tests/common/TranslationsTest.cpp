#include "common/Translations.h"

#include <QCoreApplication>
#include <QTest>

namespace {
QString preferencesItem()
{
    return QCoreApplication::translate("MenuBarAppDelegate", "Preferences…");
}
} // namespace

// Translators pile up in the application, so the cases run in this order: English ones first.
class TranslationsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void theCAndEnglishLocalesKeepTheTexts_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::newRow("C") << QLocale::c();
        QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates);
        QTest::newRow("en_GB") << QLocale(QLocale::English, QLocale::UnitedKingdom);
        QTest::newRow("no catalogue (ja_JP)") << QLocale(QLocale::Japanese, QLocale::Japan);
    }

    void theCAndEnglishLocalesKeepTheTexts()
    {
        QFETCH(QLocale, locale);
        QVERIFY(!Translations::install(locale));
        QCOMPARE(preferencesItem(), QStringLiteral("Preferences…"));
        QCOMPARE(QCoreApplication::translate("OnOffSwitchControlCell", "ON"), QStringLiteral("ON"));
    }

    void eachLanguageIsBuiltIn_data()
    {
        QTest::addColumn<QLocale>("locale");
        QTest::addColumn<QString>("preferences");
        QTest::addColumn<QString>("close");
        QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany)
                               << QStringLiteral("Einstellungen…") << QStringLiteral("Schließen");
        QTest::newRow("de_AT") << QLocale(QLocale::German, QLocale::Austria)
                               << QStringLiteral("Einstellungen…") << QStringLiteral("Schließen");
        QTest::newRow("fr_CA") << QLocale(QLocale::French, QLocale::Canada) << QStringLiteral("Préférences…")
                               << QStringLiteral("Fermer");
        QTest::newRow("es_MX") << QLocale(QLocale::Spanish, QLocale::Mexico)
                               << QStringLiteral("Preferencias…") << QStringLiteral("Cerrar");
    }

    void eachLanguageIsBuiltIn()
    {
        QFETCH(QLocale, locale);
        QFETCH(QString, preferences);
        QFETCH(QString, close);
        QVERIFY(Translations::install(locale));
        QCOMPARE(preferencesItem(), preferences);
        // Qt's own texts (a dialog's standard button) follow the same language.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Close"), close);
    }

    // Read straight from the catalogue, as a program does before its application object exists: the
    // installed translators play no part.
    void aMessageBeforeTheApplicationIsTranslated()
    {
        const char* source = "Veltrane cannot open its window: %1.";
        QCOMPARE(Translations::translate("main", source, QLocale(QLocale::German, QLocale::Germany)),
                 QStringLiteral("Veltrane kann sein Fenster nicht öffnen: %1."));
        QCOMPARE(Translations::translate("main", source, QLocale(QLocale::French)),
                 QStringLiteral("Veltrane ne peut pas ouvrir sa fenêtre : %1."));
        QCOMPARE(Translations::translate("main", source, QLocale::c()), QString::fromUtf8(source));
        QCOMPARE(Translations::translate("main", source, QLocale(QLocale::English, QLocale::UnitedStates)),
                 QString::fromUtf8(source));
        // A message the catalogue does not have, or of another context, stays as written.
        QCOMPARE(Translations::translate("main", "Not a message of the suite", QLocale(QLocale::German)),
                 QStringLiteral("Not a message of the suite"));
        QCOMPARE(Translations::translate("elsewhere", source, QLocale(QLocale::German)),
                 QString::fromUtf8(source));
    }

    void switchLabelsFitTheThumb()
    {
        // The thumb holds three capital letters of the switch's font; every catalogue keeps to that.
        for (const QLocale::Language language : {QLocale::German, QLocale::French, QLocale::Spanish}) {
            QVERIFY(Translations::install(QLocale(language)));
            for (const char* label : {"ON", "OFF"}) {
                const QString text = QCoreApplication::translate("OnOffSwitchControlCell", label);
                QVERIFY2(text != QLatin1String(label) && text.size() <= 3, qPrintable(text));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TranslationsTest)
#include "TranslationsTest.moc"
