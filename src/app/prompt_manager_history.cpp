/*
 * Turns a prompt's JSON into a HistoryListItem and awaits its insertion into the store, logging a
 * refusal instead of returning it.
 */
#include "app/prompt_manager_history.h"

#include "core/json.h"
#include "core/log_x.h"
#include "model/history_list_item.h"
#include "model/prompt_manager.h"

PromptManagerHistory::PromptManagerHistory(PromptManager &history)
    : m_history(history)
{
}

QCoro::Task<> PromptManagerHistory::addHistory(Json item)
{
    HistoryListItem entry = HistoryListItem::fromJson(item);
    // Copied first: `entry` is moved away before the log line needs its time.
    const QString time = entry.time;
    auto adding = m_history.addHistoryAsync(std::move(entry));
    if (!co_await adding)
        LogX::e(QStringLiteral("提示词历史未保存，条目时间：") + time);
}
