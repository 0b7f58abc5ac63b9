#include "prompts/prompt_history_state.h"

#include <algorithm>

bool PromptHistoryState::isSelected(const QString &time) const
{
    return std::any_of(selectItems.begin(), selectItems.end(), [&](const HistoryListItem &e) { return e.time == time; });
}
