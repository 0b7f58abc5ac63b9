/*
 * Shows one block at a time in a scrolling column: the tiles, the first spinner, the failure block
 * or the empty text. render picks the block from the state and passes the words to showTiles,
 * which decides whether the tiles on screen can stay. It also stores the id, hasMore and loading
 * flags that reachedEnd reads later, when the scroll bar hits its end. Loading goes out as
 * PromptLoadMoreEvent, and its outcome shows at the next render.
 */
#include "prompts/prompt_word_list_view.h"

#include "core/i18n.h"
#include "prompts/prompt_look.h"
#include "prompts/prompt_pill.h"
#include "prompts/prompt_spinner.h"
#include "prompts/prompt_word_edit_bloc.h"
#include "prompts/prompt_word_tile.h"
#include "prompts/prompt_word_tile_box.h"

#include <QEasingCurve>
#include <QHash>
#include <QLabel>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using PromptLook::px;

constexpr double tileSpacing = 16;

// The label has no parent, so the caller must put it into a layout, which then owns it.
QLabel *whiteText(const QString &text, double size)
{
    auto *label = new QLabel(text);
    label->setFont(PromptLook::font(size));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(colours);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    return label;
}

} // namespace

PromptWordListView::PromptWordListView(PromptWordEditBloc &bloc, std::shared_ptr<const I18N> texts, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_texts(std::move(texts))
{
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, px(5), px(8), px(11));
    column->setSpacing(0);
    m_tiles = new PromptWordTileBox(m_bloc, m_texts, px(tileSpacing), px(tileSpacing));
    column->addWidget(m_tiles);
    m_spinner = new PromptSpinner;
    column->addWidget(m_spinner, 0, Qt::AlignHCenter);
    m_failure = new QWidget;
    m_failure->setObjectName(QStringLiteral("wordListFailure"));
    auto *failure = new QVBoxLayout(m_failure);
    failure->setContentsMargins(px(40), px(40), px(40), px(40));
    failure->setSpacing(px(20));
    m_failureText = whiteText(QStringLiteral("加载超时,点击重新加载！"), 16);
    failure->addWidget(m_failureText);
    // The pill starts without text because retranslate fills it at the end of the constructor. Its
    // tap sends the same event as scrolling to the end but skips the checks in reachedEnd, so it
    // works whatever m_hasMore holds.
    m_retry = new PromptPill(QString(), {160, 35}, PromptPill::Look::accent, [this] { m_bloc.add(PromptLoadMoreEvent{}); });
    m_retry->setObjectName(QStringLiteral("retryLoad"));
    failure->addWidget(m_retry, 0, Qt::AlignHCenter);
    column->addWidget(m_failure, 0, Qt::AlignHCenter);
    m_empty = whiteText(QString(), 16);
    m_empty->setContentsMargins(px(40), px(40), px(40), px(40));
    column->addWidget(m_empty);
    m_footer = new PromptSpinner;
    column->addWidget(m_footer, 0, Qt::AlignHCenter);
    // The stretch takes up the spare height, so a short list stays at the top.
    column->addStretch(1);
    m_scroll = PromptLook::scroller(content);
    m_scroll->setObjectName(QStringLiteral("promptWordList"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);

    // All four blocks stay hidden until the first render chooses one.
    m_spinner->hide();
    m_failure->hide();
    m_empty->hide();
    m_footer->hide();
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const QScrollBar *bar = m_scroll->verticalScrollBar();
        // A list that fits its view has a maximum of 0, so value equals maximum there too; asking
        // for a value above 0 keeps that case, and the reset to 0 in showTiles, from requesting a
        // page.
        if (value > 0 && value == bar->maximum())
            reachedEnd();
    });
    // Must come after m_retry and m_empty exist, since it writes to both.
    retranslate();
}

void PromptWordListView::retranslate()
{
    if (m_texts) {
        m_retry->setText(m_texts->text(LangKey::retry_load));
        m_empty->setText(m_texts->text(LangKey::content_empty));
    }
}

QList<PromptWordTile *> PromptWordListView::tiles() const
{
    return m_tiles->tiles();
}

QWidget *PromptWordListView::spinner() const
{
    return m_spinner;
}

QWidget *PromptWordListView::footerSpinner() const
{
    return m_footer;
}

// Measured from the top-level window and not from this widget, so the result depends on which
// window the view sits in.
double PromptWordListView::textWidth() const
{
    return PromptWordTileBox::textWidthIn(*window());
}

void PromptWordListView::render(const PromptWordEditState &state)
{
    const std::optional<qint64> id = state.selectedSubId();
    if (!id) {
        // No sub-category at the selected positions: nothing to load, and nothing loading.
        m_tiles->truncate(0);
        // Forgetting the id stops reachedEnd and the resize check, and makes the next sub-category
        // build its tiles afresh.
        m_shownId.reset();
        m_spinner->hide();
        m_failure->hide();
        m_footer->hide();
        m_empty->show();
        m_hasMore = false;
        return;
    }
    m_empty->hide();
    const std::optional<PromptWordSuperList> entry = state.shownEntry();
    // A sub-category without an entry yet counts as successful and wordless, which brings up the
    // spinner. With the three visibility lines below, exactly one of tiles, spinner and failure
    // block shows: a failed page hides the tiles even when words are cached.
    const bool isSuc = entry ? entry->isSuc : true;
    const bool hasWords = entry && !entry->list.isEmpty();
    // Read before m_loading is overwritten, because the slide below may start only when a load
    // begins, not at each redraw during it.
    const bool wasLoading = m_loading;
    m_hasMore = entry ? entry->hasMore : true;
    m_loading = state.loadingPages.contains(*id);
    showTiles(*id, state);
    m_tiles->setVisible(hasWords && isSuc);
    m_spinner->setVisible(!hasWords && isSuc);
    m_failure->setVisible(!isSuc);
    const bool footer = hasWords && isSuc && m_loading;
    m_footer->setVisible(footer);
    // The delay gives the layout time to add the footer's height to the scroll range. Reaching the
    // end this way asks for no second page, as m_loading blocks it in reachedEnd.
    if (footer && !wasLoading)
        QTimer::singleShot(50, this, &PromptWordListView::scrollToEnd);
}

void PromptWordListView::showTiles(qint64 id, const PromptWordEditState &state)
{
    const QList<PromptWordListItem> words = state.promptListMap.value(id).list;
    // The tiles stay while they show the same words: a page more only adds tiles.
    const bool keep = m_shownId == id && qFuzzyCompare(m_tileTextWidth + 1, textWidth() + 1) && m_tiles->showsStartOf(words);
    if (!keep) {
        m_tiles->truncate(0);
        m_scroll->verticalScrollBar()->setValue(0);
    }
    m_shownId = id;
    m_tileTextWidth = textWidth();
    // Only the copy in the prompt carries the weight: the marks go by it.
    QHash<qint64, int> chosen;
    // If an id occurs twice in the prompt, the later word's level wins.
    for (const PromptWordListItem &word : state.currentWords())
        chosen.insert(word.id, word.level);
    // Gets the whole list, not just the new page, so the words already on screen are in it too.
    m_tiles->appendTiles(words, m_tileTextWidth);
    for (PromptWordTile *tile : m_tiles->tiles()) {
        const auto found = chosen.constFind(tile->word().id);
        tile->setSelected(found != chosen.constEnd(), found != chosen.constEnd() ? *found : 0);
    }
    // Comes after the selection loop because selecting a tile changes its size.
    m_tiles->relayout();
}

void PromptWordListView::reachedEnd()
{
    if (m_shownId && m_hasMore && !m_loading)
        m_bloc.add(PromptLoadMoreEvent{});
}

void PromptWordListView::scrollToEnd()
{
    QScrollBar *bar = m_scroll->verticalScrollBar();
    auto *slide = new QPropertyAnimation(bar, "value", this);
    slide->setDuration(200);
    slide->setEasingCurve(QEasingCurve::OutCubic);
    // The maximum is read when the slide starts, so it includes the footer laid out since the
    // timer was set.
    slide->setEndValue(bar->maximum());
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

void PromptWordListView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The tiles' text width follows the window's.
    if (m_shownId && !qFuzzyCompare(m_tileTextWidth + 1, textWidth() + 1))
        QTimer::singleShot(0, this, [this] { m_bloc.refresh(); });
}

#include "moc_prompt_word_list_view.cpp"
