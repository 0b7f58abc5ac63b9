#pragma once

#include "core/base_window_bloc.h"
#include "model/model_events.h"
#include "prompts/prompt_word_edit_events.h"
#include "prompts/prompt_word_edit_state.h"

#include <functional>
#include <memory>

class CancelToken;
class I18N;
class IPromptWindowLink;
class PromptApis;
class PromptManager;
class UIX;

// The logic of the prompt words window (window 50): the user builds a positive and a negative
// prompt from library words, search results, typed words (translated as they come) and history
// entries, each word with a weight written into its key as parentheses; "use" hands both word
// lists to the window that opened the window ("refresh_prompt") and closes it.
class PromptWordEditBloc : public BaseWindowBloc<PromptWordEditState> {
public:
    static constexpr const char *initFailureText = "PromptWordEditInitEvent异常";
    static constexpr const char *addedText = "添加成功";
    static constexpr int expandWindowId = 60;

    struct Collaborators {
        std::shared_ptr<IPromptWindowLink> link;
        std::shared_ptr<const PromptApis> apis;
        // Confirms a close asked for by the close-dialog hot key.
        std::shared_ptr<IMainWindowLink> mainWindow;
        std::shared_ptr<UIX> uix;
        // Reloaded on "change_lang"; none keeps the language.
        std::shared_ptr<I18N> texts;
        // The window's prompt history (it lives as long as the window); the history tab's
        // translations are saved into it. None: the window shows no history.
        PromptManager *history = nullptr;
        // Reads the window's other stores again at the start (the engine list, the Photoshop
        // installations); none reads nothing.
        std::function<QCoro::Task<>()> reloadStores;
        // Puts a text on the system clipboard.
        std::function<void(const QString &)> copyText;
        bool dragResizeEnabled = false;
        // Debug builds show why the start failed.
        bool debugToasts = false;
    };

    PromptWordEditBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window, Collaborators collaborators);
    ~PromptWordEditBloc() override;

    void refresh() override;
    // Cancels the requests on their way too: a closing window waits for none of them.
    void close() override;

    // The usage log's form of a word list: each key with blanks as "_" and commas as blanks,
    // the keys joined by one blank.
    static QString logForm(const QList<PromptWordListItem> &words);
    // The "refresh_prompt" argument: a JSON text, with "openFrom" only for the main window.
    static Json refreshPromptArgument(const QList<PromptWordListItem> &words,
                                      const QList<PromptWordListItem> &negativeWords, int openFrom);

private:
    // Where a translation was asked for: its reply goes there, whatever the user switched to since.
    struct TranslationTarget {
        bool historyTab = false;
        bool negative = false;
        QString historyTime;
    };

    QCoro::Task<> init();
    QCoro::Task<> loadWordList();
    QCoro::Task<> loadMore();
    void selectAdd(const PromptSelectAdd &event);
    void selectFresh(const PromptSelectFresh &event);
    void editWordFresh(const PromptEditWordFresh &event);
    void deleteWord(int index);
    void switchSide(bool negative);
    void clearSide();
    void enter();
    QCoro::Task<> translate(QString word);
    void applyTranslation(const TranslationTarget &target, const QString &source, const QString &translation);
    void copy();
    void use(const QList<PromptWordListItem> &words, const QList<PromptWordListItem> &negativeWords);
    void changeTag(int index);
    void search(const QString &text);
    // A page of the search for `query`; its reply counts only while the search is the newest and
    // the input line still holds the query.
    QCoro::Task<> loadSearchPage(int generation, QString query);
    void closeSearch(bool resetPage);
    void appendHistory(const HistoryPromptToCurrent &event);
    void previewHistory(const HistoryPromptPreview &event);

    // The current text from the current words (with a trailing comma when asked), shown in the
    // edit box, then a redraw.
    void rebuild(bool trailingComma);
    // Cuts the current text to the limit and shows it in the edit box.
    void sync();
    void closeWindow();

    Collaborators m_c;
    // Every request of the window, cancelled as it closes.
    std::shared_ptr<CancelToken> m_requests;
    // Counts the searches started by the input line: a reply of an earlier one is dropped.
    int m_searchGeneration = 0;
};
