#pragma once

#include "core/lang.h"

#include <qcoro/qcorotask.h>

#include <memory>

class I18N;

// The main window's language switch. Each window is its own process with its own tables, so the
// main window loads and stores the language, then sends "change_lang" with {"windowId", "lang"} to
// every open tool window, which reloads its own. A tool window that is gone by then is skipped.
QCoro::Task<> switchLanguage(std::shared_ptr<I18N> texts, Lang lang);

// Only the second half: "change_lang" with `lang` to every open tool window; nothing when none is
// open.
QCoro::Task<> tellToolWindowsLanguage(Lang lang);
