#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class PromptChipList;
class PromptInputLine;
class PromptPill;
class PromptWordEditBloc;
class PromptWordEditState;
class QLabel;
class QStackedLayout;

// The history tab's body: without history an empty view; otherwise the history search line over
// the history panel on the left, and on the right the previewed entry's positive and negative
// words with the button that uses them. The history panel itself (its rows and pager) is made by
// `makePanel`; without one its place stays empty.
class PromptHistoryTab : public QWidget {
    Q_OBJECT
public:
    using PanelMaker = std::function<QWidget *(PromptWordEditBloc &bloc)>;

    PromptHistoryTab(PromptWordEditBloc &bloc, std::shared_ptr<const I18N> texts, PanelMaker makePanel,
                     QWidget *parent = nullptr);

    void render(const PromptWordEditState &state);
    void retranslate();

    QWidget *emptyView() const { return m_empty; }
    PromptInputLine *searchLine() const { return m_search; }
    PromptChipList *positiveChips() const { return m_positive; }
    PromptChipList *negativeChips() const { return m_negative; }
    PromptPill *useButton() const { return m_use; }

private:
    PromptWordEditBloc &m_bloc;
    std::shared_ptr<const I18N> m_texts;
    QStackedLayout *m_stack;
    QWidget *m_empty;
    QLabel *m_emptyText;
    QWidget *m_content;
    PromptInputLine *m_search;
    PromptChipList *m_positive;
    PromptChipList *m_negative;
    QLabel *m_positiveTitle;
    QLabel *m_negativeTitle;
    PromptPill *m_use;
};
