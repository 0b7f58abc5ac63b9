#pragma once

#include "core/lang_key.h"

#include <qcoro/qcorotask.h>

// How the user left a question dialog: by one of its two buttons, or by closing it some other way
// (a tap outside it), which runs neither button's action.
enum class DialogChoice { Left, Right, Dismissed };

// The dialogs the platform objects show. The window's dialog service implements it; the texts are
// language keys of the window's current language.
class PlatformDialogs {
public:
    virtual ~PlatformDialogs() = default;

    // The question dialog shown for a back press on the first page: a title, a text and two
    // buttons. Completes when the dialog has gone.
    virtual QCoro::Task<DialogChoice> showQuitDialog(LangKey title, LangKey text, LangKey leftButton,
                                                     LangKey rightButton) = 0;
};
