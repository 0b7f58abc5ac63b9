/*
 * Shows the history's page numbers as a row of widgets that is taken apart and refilled on every
 * change. render() copies the total and the page into members, rebuild() makes the row from them,
 * and executeCallback() reports the pair if it is new. A tap on a tile sets the page and takes the
 * same last two steps. The label and both ellipses live as long as the pager and are reused, while
 * the page tiles are made anew each time.
 */
#include "prompts/table_pager_indicator.h"

#include "prompts/history_pager_plan.h"
#include "prompts/pager_ellipsis.h"
#include "prompts/pager_tile.h"
#include "prompts/prompt_history_state.h"
#include "prompts/prompt_look.h"

#include <QHBoxLayout>
#include <QLabel>

using PromptLook::px;

TablePagerIndicator::TablePagerIndicator(PageChanged onPageChanged, QWidget *parent)
    : QWidget(parent)
    , m_onPageChanged(std::move(onPageChanged))
    , m_row(new QHBoxLayout(this))
    , m_label(new QLabel)
    , m_before(new PagerEllipsis)
    , m_after(new PagerEllipsis)
{
    setObjectName(QStringLiteral("historyPager"));
    m_row->setContentsMargins(0, 0, 0, 0);
    m_row->setSpacing(px(4));
    // The count keeps its size in pixels, as the label of a table does.
    QFont font(QStringLiteral("Microsoft Yahei"));
    font.setPixelSize(14);
    m_label->setFont(font);
    m_label->setFixedHeight(32);
    m_label->setContentsMargins(6, 0, 6, 0);
    m_label->setMinimumWidth(0);
    m_label->setStyleSheet(QStringLiteral("QLabel { color: white; }"));
    m_label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_before->setObjectName(QStringLiteral("pagerEllipsisBefore"));
    m_after->setObjectName(QStringLiteral("pagerEllipsisAfter"));
    m_before->hide();
    m_after->hide();
}

TablePagerIndicator::~TablePagerIndicator() = default;

void TablePagerIndicator::render(int total, const PromptHistoryState &state)
{
    // Bound once, on the first render, because the focus nodes and the input controller come from
    // the state. The lambdas read the page members when they are called, so later pages need no
    // new binding.
    if (!m_bound) {
        m_bound = true;
        auto pages = [this] { return m_totalPages; };
        m_before->bind({state.tabEditFocusNode_before, state.tabInputCtrl,
                        [this] { return HistoryPagerPlan::beforeFill(m_currentPage); }, pages, [this] { executeCallback(); }});
        m_after->bind({state.tabEditFocusNode_after, state.tabInputCtrl,
                       [this] { return HistoryPagerPlan::afterFill(m_totalPages, m_currentPage); }, pages,
                       [this] { executeCallback(); }});
    }
    m_total = total;
    m_totalPages = HistoryPagerPlan::totalPages(total);
    m_currentPage = state.historyPageIndex;
    m_before->forget();
    m_after->forget();
    rebuild();
    executeCallback();
}

// rebuild() puts the label back into the row without showing it, so a count hidden here stays
// hidden.
void TablePagerIndicator::setCountShown(bool shown)
{
    m_label->setVisible(shown);
}

void TablePagerIndicator::rebuild()
{
    // A tile may be the one whose tap led here: it goes once its event is over.
    for (PagerTile *tile : std::as_const(m_tiles)) {
        // Hidden at once, since until its deletion the tile is still a child of the pager and
        // would be painted.
        tile->hide();
        tile->deleteLater();
    }
    m_tiles.clear();
    // Deleting a layout item leaves its widget alive, so the label and the ellipses can be added
    // again below.
    while (QLayoutItem *item = m_row->takeAt(0))
        delete item;

    // The count's tabs read as single spaces, not as jumps to a tab stop of the label.
    m_label->setText(QStringLiteral("共\t%1\t条").arg(m_total).replace(QLatin1Char('\t'), QLatin1Char(' ')));
    m_row->addWidget(m_label);
    bool before = false;
    bool after = false;
    for (const PagerIndicatorItem &item : HistoryPagerPlan::generatePager(m_totalPages, m_currentPage)) {
        if (item.type == PagerItemTypes::ellipsisBefore || item.type == PagerItemTypes::ellipsisAfter) {
            PagerEllipsis *ellipsis = item.type == PagerItemTypes::ellipsisBefore ? m_before : m_after;
            (item.type == PagerItemTypes::ellipsisBefore ? before : after) = true;
            m_row->addWidget(ellipsis);
            ellipsis->show();
            continue;
        }
        // After rebuild() the tapped tile is only marked for deletion, so this lambda and its
        // captured `this` still exist for the report.
        auto *tile = new PagerTile(item, [this](int page) {
            m_currentPage = page;
            rebuild();
            executeCallback();
        });
        m_tiles.append(tile);
        m_row->addWidget(tile);
        // Shown now, not on the layout's next turn: the history's line measures the pager right
        // after a rebuild.
        tile->show();
    }
    // An ellipsis left out of this row has no place in the layout any more and must not stay
    // visible.
    m_before->setVisible(before);
    m_after->setVisible(after);
}

void TablePagerIndicator::executeCallback()
{
    if (!m_onPageChanged)
        return;
    // The last values start out empty, and an empty optional equals no number, so the first call
    // gets through. After a report of (5, 2), another render of page 2 of 5 is silent and page 3
    // reports (5, 3).
    if (m_lastTotalPages == m_totalPages && m_lastPage == m_currentPage)
        return;
    // Stored before the call, so a callback that renders the same page again stops at the check
    // above.
    m_lastTotalPages = m_totalPages;
    m_lastPage = m_currentPage;
    m_onPageChanged(m_totalPages, m_currentPage);
}

#include "moc_table_pager_indicator.cpp"
