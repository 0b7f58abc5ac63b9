#pragma once

#include "prompts/prompt_history_item.h"

#include <QList>
#include <QWidget>

class I18N;
class ImageCheckbox;
class PromptHistoryBloc;
class PromptPill;
class QHBoxLayout;
class QLabel;
class QStackedLayout;
class TablePagerIndicator;

// The history panel on the screen: the rows of the current page, below them the pager and the
// batch bar; without entries (or hits) a centred notice. Rebuilt from every state of its logic.
class PromptHistoryView : public QWidget {
    Q_OBJECT
public:
    static constexpr const char *emptyText = "暂无搜索到相关历史记录";

    PromptHistoryView(PromptHistoryBloc &bloc, PromptHistoryItem::Context rows, QWidget *parent = nullptr);
    ~PromptHistoryView() override;

    void render();

    QWidget *emptyView() const { return m_empty; }
    QList<PromptHistoryItem *> shownRows() const;
    TablePagerIndicator *pager() const { return m_pager; }
    PromptPill *batchButton() const { return m_batch; }
    QLabel *selectedCount() const { return m_count; }
    ImageCheckbox *selectAllBox() const { return m_selectAll; }
    PromptPill *deleteButton() const { return m_delete; }
    PromptPill *exitButton() const { return m_exit; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void fitBottomLine();
    void scheduleRecord();
    void recordLayout();

    PromptHistoryBloc &m_bloc;
    std::shared_ptr<const I18N> m_texts;
    QStackedLayout *m_stack;
    QWidget *m_empty;
    QWidget *m_content;
    QList<PromptHistoryItem *> m_rows;
    TablePagerIndicator *m_pager;
    PromptPill *m_batch;
    QWidget *m_batchBar;
    QLabel *m_count;
    ImageCheckbox *m_selectAll;
    QLabel *m_selectAllText;
    PromptPill *m_delete;
    PromptPill *m_exit;
    QHBoxLayout *m_bottom;
    bool m_recordPending = false;
};
