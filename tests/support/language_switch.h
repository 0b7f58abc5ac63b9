#pragma once

#include "core/lang_key.h"
#include "support/painted_texts.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <string>

class I18N;

// A tool window's language switch as the main window starts it, and what the window shows after.
namespace LanguageSwitch {

struct Case {
    QString from;
    QString to;
};
// Every language switched to once, each from another one.
const QList<Case> &cases();

// The main window's "change_lang" call, as the tool window's bus receives it.
void send(int windowId, const QString &lang);

// The texts of `keys` in the current language that `shown` lacks, one "key: text" a line; empty
// when it shows them all.
std::string missing(const PaintedTexts &shown, const I18N &texts, const QList<LangKey> &keys);

// The runs of text one screen shows and the other does not, whatever order each painted them in;
// empty when both show the same texts.
std::string difference(const PaintedTexts &switched, const PaintedTexts &opened);

// A screen of a window (a tab, a dialog) and the texts of the language tables it shows.
struct Screen {
    const char *name;
    QList<LangKey> keys;
};
// Opens the window, switches its language to `switchTo` unless it is empty, and answers what its
// screens show, in the order of the checked screens; none when the window did not get there.
using Shown = std::function<std::optional<QList<PaintedTexts>>(const QString &switchTo)>;

// For each case: a window opened in the case's first language and switched to its second shows
// every text of each screen's keys in the second language, and nothing but what a window opened
// in the second language shows.
void expectSwitchedAsOpened(I18N &texts, const QList<Screen> &screens, const Shown &shown);

} // namespace LanguageSwitch
