#include "common/Translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// The compiled catalogues are built into every program (common/CMakeLists.txt).
const QString catalogues = QStringLiteral(":/i18n");

// The first of the user's languages the suite has a catalogue for; empty when English (the language
// it is written in) or "C" comes first, so a later language of the list is not taken instead.
QString catalogueLanguage(const QLocale& locale)
{
    QTranslator probe;
    for (QString language : locale.uiLanguages()) {
        language.replace(QLatin1Char('-'), QLatin1Char('_'));
        if (language == QLatin1String("C") || language.startsWith(QLatin1String("en")))
            return QString();
        if (probe.load(QStringLiteral("veltrane_") + language, catalogues))
            return language;
    }
    return QString();
}

void installTranslator(const QString& name, const QString& folder)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(name, folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

namespace Translations {

bool install(const QLocale& locale)
{
    const QString language = catalogueLanguage(locale);
    if (language.isEmpty())
        return false;
    // Qt's own texts (the dialogs' standard buttons) first, so the suite's take precedence.
    installTranslator(QStringLiteral("qtbase_") + language,
                      QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    installTranslator(QStringLiteral("veltrane_") + language, catalogues);
    return true;
}

QString translate(const char* context, const char* source, const QLocale& locale)
{
    const QString language = catalogueLanguage(locale);
    QTranslator translator;
    if (!language.isEmpty() && translator.load(QStringLiteral("veltrane_") + language, catalogues)) {
        const QString translated = translator.translate(context, source);
        if (!translated.isEmpty())
            return translated;
    }
    return QString::fromUtf8(source);
}

} // namespace Translations
