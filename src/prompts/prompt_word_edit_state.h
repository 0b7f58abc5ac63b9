#pragma once

#include "core/base_window_bloc.h"
#include "core/text_controller.h"
#include "model/prompt_word_list_item.h"
#include "model/prompt_word_super_list.h"
#include "net/prompt_type_item.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>

#include <memory>
#include <optional>

// The prompt words window's state. One object holds the whole window; a clone shares the two
// text controllers (the input line and the edit box are one each for the window's life) and copies
// the rest, which Qt's containers make cheap.
//
// "The current words" and "the current text" are those of the side being edited: the negative
// prompt while `isNegative`, else the positive one.
class PromptWordEditState : public StateBase<PromptWordEditState, BaseWindowState> {
public:
    // Longest text of each side, in UTF-16 units (what the edit box's counter shows).
    static constexpr int maxWordNum = 700;
    // Highest weight of a word.
    static constexpr int maxLevel = 999999;
    // Who opened the window: the main window's generation panel, or the expand panel of window 60.
    static constexpr int fromMainWindow = 1;
    static constexpr int fromExpandPanel = 2;

    // The input line: word search and Enter (also the history search of the history tab).
    std::shared_ptr<TextController> promptInputCtrl = std::make_shared<TextController>();
    // The edit box: the text of the side being edited.
    std::shared_ptr<TextController> promptEditCtrl = std::make_shared<TextController>();

    // The last loaded page of the word search; 0 when none is loaded.
    int searchPage = 0;
    bool searchHasMore = true;
    // A further page of the word search is on its way.
    bool searchLoading = false;
    // The window is frameless with its own resize edges.
    bool enableDragResize = false;
    // Positions of the selected category and of the selected sub-category within it.
    int mainTabCurrent = 0;
    int secondTabCurrent = 0;
    bool isNegative = false;
    QString prompt;
    QString negativePrompt;
    QList<PromptWordListItem> promptArr;
    QList<PromptWordListItem> negativePromptArr;
    QList<PromptTypeItem> promptTypList;
    QList<PromptWordListItem> searchArr;
    // The previewed history entry: its words and its time.
    QList<PromptWordListItem> promptHistoryArr;
    QList<PromptWordListItem> negativePromptHistoryArr;
    QString onHistoryTime;
    // The history holds entries (the history tab shows its empty view otherwise).
    bool hasHistory = false;
    bool showSearch = false;
    // The loaded words of each sub-category, by its id.
    QMap<qint64, PromptWordSuperList> promptListMap;
    // Sub-categories whose next page is on its way.
    QSet<qint64> loadingPages;
    int openFrom = fromMainWindow;
    // The top tab: 0 the library, 1 the history.
    int tagIndex = 0;

    // `text` within maxWordNum, cut where a character ends: a cut through an emoji's surrogate
    // pair would leave half a character, which the prompt sent back turns into "?".
    static QString cutToLimit(const QString &text);

    // Reads the launch arguments {"isNegative", "promptArr", "negativePromptArr", "openFrom"};
    // without arguments the defaults stay. A word that cannot be read is left out.
    void init(const RouteSettings &settings);

    const QList<PromptWordListItem> &currentWords() const { return isNegative ? negativePromptArr : promptArr; }
    QList<PromptWordListItem> &currentWords() { return isNegative ? negativePromptArr : promptArr; }
    const QString &currentText() const { return isNegative ? negativePrompt : prompt; }
    QString &currentText() { return isNegative ? negativePrompt : prompt; }
    QList<PromptWordListItem> &wordsOf(bool negative) { return negative ? negativePromptArr : promptArr; }
    QString &textOf(bool negative) { return negative ? negativePrompt : prompt; }

    // The selected sub-category's id; none when the categories do not reach the selected
    // positions (no categories, a category without sub-categories, a list that shrank).
    std::optional<qint64> selectedSubId() const;
    static std::optional<qint64> subIdIn(const QList<PromptTypeItem> &categories, int main, int second);
    // The cache entry of the selected sub-category, none before its first load.
    std::optional<PromptWordSuperList> shownEntry() const;
};
