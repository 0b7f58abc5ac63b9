#pragma once

#include "core/page_state.h"
#include "core/text_controller.h"
#include "model/history_list_item.h"
#include "prompts/focus_node.h"

#include <QList>

#include <memory>

// What the history panel shows: a page of five entries of the whole history or of the search
// hits, the row under the mouse, batch mode with its selection, and the pager's ellipsis input
// (one text for both ellipses, a focus for each).
class PromptHistoryState : public StateBase<PromptHistoryState> {
public:
    int historyPageIndex = 0;
    int hoverIndex = -1;
    bool isEdit = false;
    QList<HistoryListItem> currentHistoryList;
    QList<HistoryListItem> searchHistoryList;
    bool selectAll = false;
    bool isSearch = false;
    QString searchKey;
    std::shared_ptr<FocusNode> tabEditFocusNode_before = std::make_shared<FocusNode>();
    std::shared_ptr<FocusNode> tabEditFocusNode_after = std::make_shared<FocusNode>();
    std::shared_ptr<TextController> tabInputCtrl = std::make_shared<TextController>();
    QList<HistoryListItem> selectItems;

    bool isSelected(const QString &time) const;
};
