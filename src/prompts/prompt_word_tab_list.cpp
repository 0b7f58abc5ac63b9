/*
 * Builds the two tab bars and places them above the word list, rebuilding a bar only when its
 * content changes. render compares the state with m_shownCategories and m_shownMain, replaces the
 * rows that differ, then marks the selected tabs and hands the state on to the list. A tap changes
 * nothing here directly: it sends PromptChangeTabEvent with positions, and the marks move at the
 * next render. Both rows rely on a stretch as their last item, which insertion and clearing leave
 * in place.
 */
#include "prompts/prompt_word_tab_list.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "prompts/prompt_library_tab.h"
#include "prompts/prompt_look.h"
#include "prompts/prompt_panel.h"
#include "prompts/prompt_word_edit_bloc.h"
#include "prompts/prompt_word_list_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace {

using PromptLook::px;

constexpr double tabBarHeight = 40;
// The offsets follow from the bar height: the first bar ends at 40, a gap of 10 follows, and the
// second bar runs from 50 to 90, where the list begins.
constexpr double subBarTop = 50;
constexpr double listTop = 90;

// A bar that scrolls sideways, with the mouse wheel too.
class SidewaysScroll : public QScrollArea {
public:
    SidewaysScroll()
    {
        setFrameShape(QFrame::NoFrame);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Lets the row grow to the full width of the view, so that its stretch can push the tabs
        // to the left.
        setWidgetResizable(true);
        viewport()->setAutoFillBackground(false);
        setStyleSheet(QStringLiteral("background: transparent;"));
    }

protected:
    void wheelEvent(QWheelEvent *event) override
    {
        QScrollBar *bar = horizontalScrollBar();
        // Both wheel axes move the bar: a delta of 120 upwards takes it 120 units to the left.
        // setValue clamps at the ends.
        bar->setValue(bar->value() - event->angleDelta().y() - event->angleDelta().x());
        // Accepted even at the end of the bar, so the wheel does not go on to scroll a parent.
        event->accept();
    }
};

QHBoxLayout *tabRow(QScrollArea *scroll)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // This stretch must stay the last item: tabs are inserted before it and clearRow stops when it
    // alone is left.
    layout->addStretch(1);
    scroll->setWidget(row);
    return layout;
}

// Order and length count, but only ids, names and sub-categories are compared. A change in another
// field does not rebuild the tabs.
bool sameCategories(const QList<PromptTypeItem> &a, const QList<PromptTypeItem> &b)
{
    const auto sameSubs = [](const QList<PromptTypeSubItem> &x, const QList<PromptTypeSubItem> &y) {
        return std::equal(x.begin(), x.end(), y.begin(), y.end(), [](const PromptTypeSubItem &p, const PromptTypeSubItem &q) {
            return p.id == q.id && p.name == q.name;
        });
    };
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [&](const PromptTypeItem &p, const PromptTypeItem &q) {
        return p.id == q.id && p.name == q.name && sameSubs(p.sub, q.sub);
    });
}

void clearRow(QHBoxLayout *row)
{
    while (row->count() > 1) {
        QLayoutItem *item = row->takeAt(0);
        // takeAt only detaches the item, so the widget and the item are both deleted here. The
        // tabs are gone at once, which is why the callers clear their pointer list right after.
        delete item->widget();
        delete item;
    }
}

} // namespace

PromptWordTabList::PromptWordTabList(PromptWordEditBloc &bloc, std::shared_ptr<const I18N> texts, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_texts(std::move(texts))
    , m_mainBand(new PromptPanel(PromptLook::band, 4, this))
    , m_mainScroll(new SidewaysScroll)
    , m_subBar(new QWidget(this))
    , m_subScroll(new SidewaysScroll)
{
    m_mainBand->setObjectName(QStringLiteral("categoryBar"));
    auto *band = new QHBoxLayout(m_mainBand);
    band->setContentsMargins(0, 0, 0, 0);
    band->addWidget(m_mainScroll);
    m_mainRow = tabRow(m_mainScroll);

    m_subBar->setObjectName(QStringLiteral("subCategoryBar"));
    auto *sub = new QHBoxLayout(m_subBar);
    sub->setContentsMargins(0, 0, 0, 0);
    sub->setSpacing(px(22 - 4));
    sub->addWidget(m_subScroll, 1);
    m_subRow = tabRow(m_subScroll);
    // The bar ends in a short accent line; it has no action.
    m_more = new QLabel;
    m_more->setFixedSize(px(29), px(tabBarHeight));
    m_more->setAlignment(Qt::AlignCenter);
    // The bottom margin lifts the line: it is centred in the upper 36 of 40 units, so at 18
    // instead of 20.
    m_more->setContentsMargins(0, 0, 0, px(4));
    if (m_texts)
        m_more->setPixmap(PromptLook::picture(*m_texts, LangImgKey::ic_prompt_tab2_more_line, {29, 2}));
    sub->addWidget(m_more);

    m_list = new PromptWordListView(m_bloc, m_texts, this);
    m_mainBand->hide();
    m_subBar->hide();
    m_list->hide();
}

void PromptWordTabList::retranslate()
{
    m_list->retranslate();
}

void PromptWordTabList::render(const PromptWordEditState &state)
{
    const bool any = !state.promptTypList.isEmpty();
    m_mainBand->setVisible(any);
    m_subBar->setVisible(any);
    m_list->setVisible(any);
    // The tabs and the remembered categories are kept while hidden, so the same categories can
    // reappear without a rebuild.
    if (!any)
        return;
    if (!sameCategories(state.promptTypList, m_shownCategories)) {
        showCategories(state.promptTypList);
        // Sub-tabs belong to the old categories now. Resetting the index makes the next check
        // rebuild them even when the selected position is still, say, 0.
        m_shownMain = -1;
    }
    if (state.mainTabCurrent != m_shownMain) {
        showSubCategories(state.promptTypList, state.mainTabCurrent);
        m_shownMain = state.mainTabCurrent;
    }
    // Runs at each redraw, since the selection can change while the tabs stay the same.
    for (int i = 0; i < m_mainTabs.size(); ++i)
        m_mainTabs.at(i)->setSelected(i == state.mainTabCurrent);
    for (int j = 0; j < m_subTabs.size(); ++j)
        m_subTabs.at(j)->setSelected(j == state.secondTabCurrent);
    m_list->render(state);
}

void PromptWordTabList::showCategories(const QList<PromptTypeItem> &categories)
{
    clearRow(m_mainRow);
    m_mainTabs.clear();
    for (int i = 0; i < categories.size(); ++i) {
        // Choosing a category also selects its first sub-category, position 0. The index is
        // captured by value and stays right because any change in the categories rebuilds the row.
        auto *tab = new PromptLibraryTab(PromptLibraryTab::Kind::category, categories.at(i).name.value_or(QString()), m_texts,
                                         [this, i] { m_bloc.add(PromptChangeTabEvent{i, 0}); });
        m_mainRow->insertWidget(i, tab);
        m_mainTabs.append(tab);
    }
    m_shownCategories = categories;
}

void PromptWordTabList::showSubCategories(const QList<PromptTypeItem> &categories, int main)
{
    clearRow(m_subRow);
    m_subTabs.clear();
    // A position outside the list gives an empty row instead of an invalid access.
    const QList<PromptTypeSubItem> subs = main >= 0 && main < categories.size() ? categories.at(main).sub
                                                                                : QList<PromptTypeSubItem>{};
    for (int j = 0; j < subs.size(); ++j) {
        // Captures the category position too; it cannot go stale, as render rebuilds this row when
        // the main position changes.
        auto *tab = new PromptLibraryTab(PromptLibraryTab::Kind::subCategory, subs.at(j).name.value_or(QString()), m_texts,
                                         [this, main, j] { m_bloc.add(PromptChangeTabEvent{main, j}); });
        m_subRow->insertWidget(j, tab);
        m_subTabs.append(tab);
    }
    // The old offset belonged to another category's tabs, so the new row starts at its left end.
    m_subScroll->horizontalScrollBar()->setValue(0);
}

void PromptWordTabList::placeBars()
{
    const int windowWidth = window()->width();
    // The band takes its width from the window. At a scale of 1, a window of 1237 gives (1237 -
    // 37) * 2 / 3 - 80 = 720, while one of 157 gives 0 and is raised to 80. The next line then
    // keeps the band within this widget.
    const int bandWidth = std::max(px(80), qRound((windowWidth - sd(37)) * 2.0 / 3.0 - sd(80)));
    m_mainBand->setGeometry(px(6), 0, std::min(bandWidth, width() - px(6)), px(tabBarHeight));
    m_subBar->setGeometry(0, px(subBarTop), width(), px(tabBarHeight));
    // Below a height of 90 the difference turns negative, so it is held at 0.
    m_list->setGeometry(0, px(listTop), width(), std::max(0, height() - px(listTop)));
}

void PromptWordTabList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBars();
}

#include "moc_prompt_word_tab_list.cpp"
