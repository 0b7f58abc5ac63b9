/*
 * Writes the key names of the requested dialog to the log and completes with Dismissed without
 * suspending, so a caller awaiting the answer is not held up.
 */
#include "app/logging_platform_dialogs.h"

#include "core/log_x.h"

QCoro::Task<DialogChoice> LoggingPlatformDialogs::showQuitDialog(LangKey title, LangKey text, LangKey leftButton,
                                                                 LangKey rightButton)
{
    LogX::w(QStringLiteral("no dialog service: quit dialog %1 / %2 [%3 | %4] not shown")
                .arg(langKeyName(title), langKeyName(text), langKeyName(leftButton), langKeyName(rightButton)));
    co_return DialogChoice::Dismissed;
}
