#pragma once

#include "model/prompt_word_list_item.h"

#include <QString>

// The events of the prompt words window's logic (PromptWordEditBloc). The screen adds them; each
// has one handler.

struct PromptWordEditInitEvent {};
struct PromptWordEditRefreshEvent {};

// The library tabs chose a category and a sub-category (positions); their words load unless
// they are loaded.
struct PromptChangeTabEvent {
    int mainIndex = 0;
    int subIndex = 0;
};

// The word list reached its end, or its retry button was pressed: the selected sub-category's
// next page.
struct PromptLoadMoreEvent {};

// A library word or search result was tapped: add it to the current words, or remove it.
struct PromptSelectAdd {
    bool isAdd = true;
    PromptWordListItem item;
};

// A raise (isAdd) or lower mark was tapped: the weight of the word in the current words.
struct PromptSelectFresh {
    bool isAdd = true;
    PromptWordListItem item;
};

// The edit box changed to `text`: the current words follow it.
struct PromptEditWordFresh {
    QString text;
};

// The delete mark of the chip at `index` of the current words.
struct PromptEditWordDel {
    int index = 0;
};

// The side switch of the edit box.
struct PromptSideEvent {
    bool isNegative = false;
};

// The clear mark of the edit box: the current side becomes empty.
struct PromptClearEvent {};

// Enter in the input line: its words join the current words and are translated.
struct EnterTranslateEvent {};

// The translate mark of a chip whose word has no name yet; `word` is its key.
struct PromptTranslateEvent {
    QString word;
};

struct PromptCopyEvent {};
struct PromptUseEvent {};
struct PromptHistoryUseEvent {};

// The top tabs: 0 the library, 1 the history.
struct PromptChangeTagEvent {
    int index = 0;
};

// The input line's text changed to `text` (the line has put it into the window's input
// controller): search it from page 1; an empty text hides the popup.
struct PromptSearchEvent {
    QString text;
};
// The search popup reached its end: the next page of the same search.
struct PromptSearchMoreEvent {};
// The popup closes: a tap on the mask keeps the search's page count, a tap on the popup resets it.
struct PromptSearchCloseEvent {
    bool resetPage = false;
};
