/*
 * Changes the language of this process first, then tells the tool windows one after another,
 * waiting for each.
 */
#include "fleet/language_switch.h"

#include "core/i18n.h"
#include "core/log_x.h"
#include "fleet/window_fleet.h"

#include <exception>

namespace {

Json changeLangArguments(int windowId, const QString &code)
{
    return Json{{"windowId", windowId}, {"lang", code.toStdString()}};
}

} // namespace

QCoro::Task<> switchLanguage(std::shared_ptr<I18N> texts, Lang lang)
{
    co_await texts->setLang(lang);
    // Read back instead of passing lang on, so the windows hear the language now in effect here.
    co_await tellToolWindowsLanguage(texts->currentLang());
}

QCoro::Task<> tellToolWindowsLanguage(Lang lang)
{
    const QString code = langCode(lang);
    const QList<int> windowIds = co_await WindowFleet::getAllSubWindowIds();
    // Built outside the try block: GCC 12 cannot compile literal arrays inside a coroutine's try.
    const QString method = QStringLiteral("change_lang");
    const QString missed = QStringLiteral("窗口 %1 未收到语言切换：%2");
    for (int windowId : windowIds) {
        // Each window has its own try: one that closed since the list was fetched is logged, and
        // the rest are still told.
        try {
            co_await WindowFleet::invokeMethod(windowId, method, changeLangArguments(windowId, code));
        } catch (const std::exception &error) {
            LogX::w(missed.arg(windowId).arg(QString::fromUtf8(error.what())));
        }
    }
}
