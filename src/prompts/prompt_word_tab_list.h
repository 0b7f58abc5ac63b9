#pragma once

#include "net/prompt_type_item.h"

#include <QList>
#include <QWidget>

#include <memory>

class I18N;
class PromptLibraryTab;
class PromptWordEditBloc;
class PromptWordEditState;
class PromptWordListView;
class QHBoxLayout;
class QLabel;
class QScrollArea;

// The prompt library: a bar of categories, under it a bar of the selected category's
// sub-categories, under that the word list of the selected sub-category. The selection lives in
// the window's state; a tap hands the new positions to the window's logic, which loads the words.
// Without categories the area shows nothing.
class PromptWordTabList : public QWidget {
    Q_OBJECT
public:
    PromptWordTabList(PromptWordEditBloc &bloc, std::shared_ptr<const I18N> texts, QWidget *parent = nullptr);

    void render(const PromptWordEditState &state);
    void retranslate();

    QList<PromptLibraryTab *> mainTabs() const { return m_mainTabs; }
    QList<PromptLibraryTab *> subTabs() const { return m_subTabs; }
    PromptWordListView *wordList() const { return m_list; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showCategories(const QList<PromptTypeItem> &categories);
    void showSubCategories(const QList<PromptTypeItem> &categories, int main);
    void placeBars();

    PromptWordEditBloc &m_bloc;
    std::shared_ptr<const I18N> m_texts;
    QWidget *m_mainBand;
    QScrollArea *m_mainScroll;
    QHBoxLayout *m_mainRow;
    QWidget *m_subBar;
    QScrollArea *m_subScroll;
    QHBoxLayout *m_subRow;
    QLabel *m_more;
    PromptWordListView *m_list;
    QList<PromptLibraryTab *> m_mainTabs;
    QList<PromptLibraryTab *> m_subTabs;
    QList<PromptTypeItem> m_shownCategories;
    int m_shownMain = -1;
};
