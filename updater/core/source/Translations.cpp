#include "updater/core/Translations.h"

#include <QCoreApplication>
#include <QFile>
#include <QLibraryInfo>
#include <QTranslator>

QString translationResource(const QString& language)
{
    return QStringLiteral(":/i18n/pellix-updater_%1.qm").arg(language);
}

QString chooseTranslation(const QStringList& uiLanguages)
{
    // The first of the user's languages that the program speaks wins. English, which the texts
    // are written in, ends the search with no translation at all, so that a user who lists
    // English before German sees English.
    for (const QString& entry : uiLanguages) {
        const QString language = entry.section(QLatin1Char('-'), 0, 0).section(QLatin1Char('_'), 0, 0).toLower();
        if (language == QLatin1String("en") || language == QLatin1String("c"))
            return QString();
        if (!language.isEmpty() && QFile::exists(translationResource(language)))
            return language;
    }
    return QString();
}

QString installTranslations(QCoreApplication& app, const QLocale& locale)
{
    const QString chosen = chooseTranslation(locale.uiLanguages());
    if (chosen.isEmpty())
        return chosen;

    auto* own = new QTranslator(&app);
    if (!own->load(translationResource(chosen))) {
        delete own;
        return QString();
    }
    app.installTranslator(own);
    // The file dialog's and the toolkit's own texts, when Qt's translations are installed.
    auto* toolkit = new QTranslator(&app);
    if (toolkit->load(QStringLiteral("qtbase_") + chosen, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(toolkit);
    else
        delete toolkit;
    return chosen;
}
