#pragma once

#include <QLocale>
#include <QString>

// The suite's own messages and Qt's, in the language of the user's locale. The suite is written in
// English: in the C and English locales nothing is installed and every text stays as written.
namespace Translations {

// Installs the translators for `locale` into the running application; false when the suite has no
// translation for it. Call once, after the application object exists and before any text is made.
bool install(const QLocale& locale = QLocale::system());

// The suite's translation of `source` in `context` for `locale`, read straight from the catalogue: for
// the messages a program prints before its application object exists. `source` when there is none.
QString translate(const char* context, const char* source, const QLocale& locale = QLocale::system());

} // namespace Translations
