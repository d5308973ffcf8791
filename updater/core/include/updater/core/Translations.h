#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>

class QCoreApplication;

// The program's texts in the user's language: its own translations (German and French, compiled
// in) and Qt's for the toolkit's own dialogs, chosen by the locale's interface languages
// (LANGUAGE, then LC_ALL, LC_MESSAGES, LANG). English needs none: the texts are written in it.
// Installs the translators on `app`, which keeps them for its lifetime; returns the language of
// the program's own translation that was installed, or an empty string for none.
QString installTranslations(QCoreApplication& app, const QLocale& locale = QLocale::system());

// The language of the first entry of `uiLanguages` ("de-DE", "fr", "en-US"...) that has a
// compiled-in translation; empty when English (or C) comes first or none has one.
QString chooseTranslation(const QStringList& uiLanguages);

// The resource path of the compiled-in translation for `language` ("de", "fr").
QString translationResource(const QString& language);
