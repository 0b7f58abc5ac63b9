#pragma once

#include "fleet/multi_window_listener.h"
#include "prompts/prompt_history_tab.h"

#include <QWidget>

#include <memory>

class I18N;
class LoadingPageWrapper;
class PromptEditArea;
class PromptInputLine;
class PromptSearchMask;
class PromptSearchPopup;
class PromptTopTabs;
class PromptWordEditBloc;
class PromptWordTabList;
class QStackedLayout;
class WindowController;

// The prompt words window's screen: the title bar, the library and history tabs, the input line
// with its search popup, the library, and the edit box with the word chips. It renders the
// logic's state and turns input into its events; its parts keep their widgets between redraws,
// so a keystroke costs a small update. It also passes its window's resizes on.
class PromptWordEditView : public QWidget, public MultiWindowListener {
    Q_OBJECT
public:
    PromptWordEditView(PromptWordEditBloc &bloc, std::shared_ptr<WindowController> controller,
                       std::shared_ptr<I18N> texts, PromptHistoryTab::PanelMaker historyPanel, QWidget *parent = nullptr);
    ~PromptWordEditView() override;

    PromptTopTabs *topTabs() const { return m_tabs; }
    PromptInputLine *inputLine() const { return m_input; }
    PromptWordTabList *library() const { return m_library; }
    PromptSearchPopup *searchPopup() const { return m_popup; }
    PromptSearchMask *searchMask() const { return m_mask; }
    PromptEditArea *editArea() const { return m_edit; }
    PromptHistoryTab *historyTab() const { return m_history; }
    QWidget *toolbar() const { return m_toolbar; }

    void onWindowResized() override;
    void onWindowMove() override;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void render();
    void retranslate();
    void placePopup();
    // For the process tests: what the window shows and where its controls lie in the native window.
    void recordLayout();

    PromptWordEditBloc &m_bloc;
    std::shared_ptr<WindowController> m_controller;
    std::shared_ptr<I18N> m_texts;
    QWidget *m_toolbar = nullptr;
    QString m_title;
    LoadingPageWrapper *m_wrapper;
    QWidget *m_content;
    PromptTopTabs *m_tabs;
    QStackedLayout *m_bodies;
    QWidget *m_wordsBody;
    PromptInputLine *m_input;
    PromptWordTabList *m_library;
    PromptEditArea *m_edit;
    PromptHistoryTab *m_history;
    PromptSearchMask *m_mask;
    PromptSearchPopup *m_popup;
    bool m_recordPending = false;
};
