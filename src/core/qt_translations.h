#pragma once

#include "core/lang.h"

#include <QString>

// Qt's own texts (the file dialogs' titles, buttons and labels, a text field's context menu) in
// the interface language: Qt's translations installed beside Qt (Debian's qt6-translations-l10n)
// or beside the program. Process-wide, as Qt's translator is; every window's language load and
// switch runs through follow().
class QtTranslations {
public:
    // Replaces the translations this process had with those of `lang`; English needs none. False,
    // with a log line, when the language's file is not there: Qt's texts then stay English.
    static bool follow(Lang lang);
    // The language whose translations are installed now; English when none are.
    static Lang current();
    // The file's base name for `lang` ("qtbase_zh_CN"); empty for English.
    static QString fileFor(Lang lang);
};
