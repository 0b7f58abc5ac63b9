// MoreStylePanel: the art fusion window's style browser band.
#include "fusion/more_style_panel.h"

#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/lang_key.h"
#include "core/log_x.h"
#include "core/timer_service.h"
#include "engine/ai_panel_manager.h"
#include "fusion/art_merge_bloc.h"
#include "fusion/art_style_manager.h"
#include "fusion/fusion_look.h"
#include "fusion/fusion_record_tile.h"
#include "fusion/i_style_browser_ports.h"
#include "fusion/panel_listview.h"
#include "fusion/record_generating_tile.h"
#include "toolwin/ai_win_tap_bar.h"
#include "toolwin/arrow.h"
#include "toolwin/insert_btn.h"
#include "toolwin/win_widget_util.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "winkit/generate_button.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

using FusionLook::px;

namespace {

const QColor dividerColour = QColor::fromRgba(0xFF484848);

} // namespace

// The bloc is made from m_parts because `parts` has been moved from by then, so m_parts has to be
// declared ahead of m_bloc. The tab bar is not built here: renderTabs() puts it in once it is
// known whether there are records.
MoreStylePanel::MoreStylePanel(ArtMergeBloc &window, Parts parts, std::optional<RouteSettings> route, QWidget *parent)
    : QWidget(parent)
    , m_window(window)
    , m_parts(std::move(parts))
    , m_bloc(std::make_unique<MoreStyleBloc>(m_parts.browser, std::move(route)))
{
    setObjectName(QStringLiteral("moreStylePanel"));
    setFixedHeight(px(designHeight));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, AIWinTapBar::contentFill);
    setPalette(colours);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    auto *body = new QWidget(this);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    // Page 0 is the style strip and page 1 the history. m_rightPart below keeps the same order, so
    // that one tab index serves both stacks.
    m_content = new QStackedWidget(body);
    auto *stripBox = new QWidget(m_content);
    auto *stripRow = new QHBoxLayout(stripBox);
    stripRow->setContentsMargins(px(12), 0, 0, 0);
    m_strip = new PanelListview(*m_bloc, m_parts.images, m_parts.texts, stripBox);
    m_strip->setFixedSize(px(830), px(104));
    stripRow->addWidget(m_strip);
    m_content->addWidget(stripBox);
    m_content->addWidget(historyStrip());
    row->addWidget(m_content, 0, Qt::AlignVCenter);

    auto *divider = new QWidget(body);
    divider->setFixedSize(1, px(80));
    divider->setAutoFillBackground(true);
    QPalette line = divider->palette();
    line.setColor(QPalette::Window, dividerColour);
    divider->setPalette(line);
    row->addSpacing(px(10));
    row->addWidget(divider, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_rightPart = new QStackedWidget(body);
    auto *actions = new QWidget(m_rightPart);
    auto *actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    actionRow->setSpacing(px(10));
    m_advanced = getWinMainBtn(m_parts.texts->text(LangKey::advanced), QSizeF(163, 52), QMarginsF(),
                               [this] { openAdvanced(); });
    m_advanced->setObjectName(QStringLiteral("advancedButton"));
    m_generate = generateAIButton(m_window, m_parts.texts, actions);
    // The generate button takes what the advanced button leaves of the right part's 401 units. The
    // advanced pill is wider than its 163 units by its ring: a width reckoned from 163 pushed the
    // generate button's rounded end past the right part, which cut it off.
    m_generate->setFixedWidth(px(401) - m_advanced->sizeHint().width() - px(10));
    actionRow->addWidget(m_advanced);
    actionRow->addWidget(m_generate);
    actions->setFixedWidth(px(401));
    m_rightPart->addWidget(actions);
    auto *insertBox = new QWidget(m_rightPart);
    auto *insertRow = new QHBoxLayout(insertBox);
    insertRow->setContentsMargins(0, 0, px(20), 0);
    m_insert = new InsertBtn(m_parts.texts, false, [this] { insertChosen(); }, insertBox);
    insertRow->addStretch(1);
    insertRow->addWidget(m_insert);
    // The 20 is the right margin set above, which leaves 218 units for the button.
    insertBox->setFixedWidth(px(218 + 20));
    m_rightPart->addWidget(insertBox);
    row->addWidget(m_rightPart, 0, Qt::AlignVCenter);
    row->addStretch(1);

    m_column->addWidget(body, 1);

    connect(m_bloc.get(), &BlocBase::stateChanged, this, &MoreStylePanel::render);
    // The window's changes matter too: renderHistory() reads its generation state to show or drop
    // the generating tile.
    connect(&m_window, &BlocBase::stateChanged, this, &MoreStylePanel::render);
    // Added after both connections, so that no state change of the bloc's start goes unseen;
    // render() then gives the first look without waiting for it.
    m_bloc->add(MoreStyleInitEvent{});
    render();
}

MoreStylePanel::~MoreStylePanel()
{
    // Closed in the destructor's body, while the widgets and m_parts still exist.
    m_bloc->close();
}

QWidget *MoreStylePanel::generateButton() const
{
    return m_generate;
}

void MoreStylePanel::refresh()
{
    m_bloc->refresh();
}

// Builds only the frame of the record tab: two arrows around a scroll area with an empty tile row.
// rebuildHistory() fills the row, and the scroll bar, though hidden, still holds the position the
// arrows work with.
QWidget *MoreStylePanel::historyStrip()
{
    auto *strip = new QWidget(m_content);
    strip->setFixedSize(px(980), px(104));
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_leftArrow = new Arrow(true, [this] { tapArrow(true); }, Qt::white, strip);
    m_scroll = new QScrollArea(strip);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The tile holder keeps its own width, and what exceeds the viewport becomes the scroll range.
    // That is why rebuildHistory() has to size the holder itself.
    m_scroll->setWidgetResizable(false);
    // The tiles are lower than the strip: they sit in the middle of its band, as the style tab's do.
    m_scroll->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_scroll->viewport()->setAutoFillBackground(false);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    // Made without a parent because setWidget() takes ownership of it.
    auto *tiles = new QWidget;
    m_tileRow = new QHBoxLayout(tiles);
    m_tileRow->setContentsMargins(0, 0, 0, 0);
    m_tileRow->setSpacing(px(tileGap));
    m_scroll->setWidget(tiles);
    // The scroll area gives its widget a painted ground; the strip shows the panel's through it.
    // (A translucent widget instead would leave what the other tab showed in the gaps.)
    tiles->setAutoFillBackground(false);
    auto *rightArrow = new Arrow(false, [this] { tapArrow(false); }, Qt::white, strip);
    row->addWidget(m_leftArrow);
    row->addWidget(m_scroll, 1);
    row->addWidget(rightArrow);
    m_rightArrow = rightArrow;
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { renderHistory(); });
    // The range can change without the value moving, for instance when tiles are added, and the
    // right arrow's colour depends on both.
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { renderHistory(); });
    return strip;
}

void MoreStylePanel::retranslate()
{
    // The titles must match the tabs the bar was built with, so their number comes from m_tabCount
    // and not from the history, which may have changed since the last render.
    QList<LangKey> titles{LangKey::choose_merge_style};
    if (m_tabCount > 1)
        titles.append(LangKey::fusion_record);
    if (m_tabs)
        m_tabs->setTitles(aiWinTapTitles(titles, m_parts.texts));
    setWinMainBtnText(m_advanced, m_parts.texts->text(LangKey::advanced));
    m_insert->retranslate();
    m_strip->retranslate();
    // The cast holds because rebuildHistory() stores nothing but a RecordGeneratingTile in this
    // pointer.
    if (m_generatingTile)
        static_cast<RecordGeneratingTile *>(m_generatingTile)->setText(m_parts.texts->text(LangKey::generating));
    // The advanced dialog follows the browser's logic.
    m_bloc->refresh();
}

// Closer than nearEndPx to the end it is heading for, a tap goes right to that end, so no small
// remainder is left for another tap; otherwise it moves by scrollStepPx. If all tiles fit,
// maxExtent is 0 and both directions give 0.
int MoreStylePanel::arrowTarget(bool left, int offset, int maxExtent)
{
    if (left && offset < nearEndPx)
        return 0;
    if (!left && maxExtent - offset < nearEndPx)
        return maxExtent;
    // The max keeps the upper bound from falling below 0, since std::clamp needs its bounds in
    // order.
    return std::clamp(left ? offset - scrollStepPx : offset + scrollStepPx, 0, std::max(0, maxExtent));
}

void MoreStylePanel::tapArrow(bool left)
{
    QScrollBar *bar = m_scroll->horizontalScrollBar();
    const int target = arrowTarget(left, bar->value(), bar->maximum());
    LogX::d(QStringLiteral("position ==> %1, maxScrollExtent ==> %2").arg(bar->value()).arg(bar->maximum()));
    // Works on the hidden scroll bar's value, so every step of the animation also passes through
    // valueChanged and renderHistory(). It deletes itself when it stops.
    auto *animation = new QPropertyAnimation(bar, "value", this);
    animation->setDuration(300);
    animation->setEasingCurve(QEasingCurve::InOutQuad);
    animation->setStartValue(bar->value());
    animation->setEndValue(target);
    animation->start(QAbstractAnimation::DeleteWhenStopped);
    // The arrows are recoloured for where the strip came to rest.
    QPointer<MoreStylePanel> self(this);
    // The 1000 ms outlast the 300 ms of the animation. The task holds only the guarded pointer,
    // which turns null if the panel goes away during the wait.
    ErrorGuard::spawn("history arrows", [self]() -> QCoro::Task<> {
        auto resting = TimerService::instance().sleep(1000);
        co_await resting;
        if (self)
            self->refresh();
    });
}

void MoreStylePanel::openAdvanced()
{
    // A failure here leaves the panel as it was.
    try {
        const std::shared_ptr<ArtStyleManager> styles = m_bloc->styles();
        if (m_parts.browser.ports)
            m_parts.browser.ports->showAdvancedDialog(*m_bloc);
        // Raised only after showAdvancedDialog() has returned: if that throws, the flag is left as
        // it was and the hotkey, which tests it, is not blocked by a dialog that never came.
        styles->dialogOpen = true;
        m_bloc->refresh();
        render();
    } catch (const std::exception &error) {
        LogX::w(QStringLiteral("高级设置打开失败：") + QString::fromUtf8(error.what()));
    }
}

void MoreStylePanel::insertChosen()
{
    const std::shared_ptr<IStyleBrowserPorts> ports = m_parts.browser.ports;
    // The button only looks disabled when nothing is chosen and can still call this, so the check
    // is made here and answered with a toast.
    if (m_bloc->styles()->selectedPid.isEmpty()) {
        if (ports)
            ports->toast(noSelectionText);
        return;
    }
    if (ports)
        ports->toast(insertText);
    // Fetched now and shared with the task, so that minimising needs neither the panel nor the
    // window's bloc later.
    const std::shared_ptr<IWindowHandle> window = m_window.state().windowController;
    // Captures no `this`, as the insert may outlast the panel. The bare bloc pointer is used only
    // after the lifeline has been tested.
    ErrorGuard::spawn("history insert", [bloc = m_bloc.get(), alive = m_bloc->lifeline(), window]() -> QCoro::Task<> {
        if (!alive)
            co_return;
        auto inserting = bloc->onDoInsertPsEvent([window] {
            if (window)
                window->minimize();
        });
        co_await inserting;
    });
}

void MoreStylePanel::confirmDelete(const ImageListItem &item)
{
    if (!m_parts.tips)
        return;
    // The answer may come much later, so the item is copied and the lifeline stands for the panel
    // as well: the panel owns the bloc and closes it in its destructor.
    m_parts.tips->showDeleteHistoryItemDialog([this, item, alive = m_bloc->lifeline()] {
        if (!alive)
            return;
        m_bloc->deleteHistoryItem(item);
        // The window stops showing a result whose record is gone.
        m_window.refresh();
    });
}

// Runs with every render, so it normally just moves the selection. A new bar is built only when
// the record tab appears or goes, that is when the count changes between 1 and 2.
void MoreStylePanel::renderTabs(bool withRecord, int selected)
{
    const int count = withRecord ? 2 : 1;
    if (m_tabs && count == m_tabCount) {
        m_tabs->setSelected(selected);
        return;
    }
    QList<LangKey> titles{LangKey::choose_merge_style};
    if (withRecord)
        titles.append(LangKey::fusion_record);
    AIWinTapBar *bar = getAIWinTapBar(selected, titles, [this](int index) { m_bloc->add(ChangePanelEvent{index}); },
                                      m_parts.texts);
    if (m_tabs) {
        // The layout hands back the item that held the old bar: it is ours to delete.
        delete m_column->replaceWidget(m_tabs, bar);
        // Deleted later and not at once, because this may be running as a result of a tap the old
        // bar is still handling.
        m_tabs->deleteLater();
    } else {
        // Index 0 puts the first bar above the body, which the constructor has already added.
        m_column->insertWidget(0, bar);
    }
    m_tabs = bar;
    m_tabCount = count;
}

void MoreStylePanel::render()
{
    // The cast lets the correction below go straight into the state. A ChangePanelEvent would also
    // put ChangeIndexCurrentTabState on the bus and refresh once more.
    MoreStyleState &shown = const_cast<MoreStyleState &>(m_bloc->state());
    const std::shared_ptr<ArtStyleManager> styles = m_bloc->styles();
    const bool withRecord = !styles->getHistoryList().isEmpty();
    // An empty history has no record tab: the style tab shows, without telling the window.
    if (!withRecord)
        shown.selectedTab = 0;
    // Both stacks have exactly two pages, so an index such as 2 is brought back to 1.
    const int tab = std::clamp(shown.selectedTab, 0, 1);
    renderTabs(withRecord, tab);
    m_content->setCurrentIndex(tab);
    m_rightPart->setCurrentIndex(tab);
    // A stack is as wide as its widest page: each tab takes only its own width.
    for (QStackedWidget *stack : {m_content, m_rightPart}) {
        const QWidget *page = stack->currentWidget();
        // A page given a fixed size carries it in minimumWidth() and not in its size hint, so the
        // larger of the two counts: the history page comes to at least px(980).
        stack->setFixedWidth(std::max(page->sizeHint().width(), page->minimumWidth()));
    }
    m_strip->render(shown);
    m_insert->setEnabledLook(!styles->selectedPid.isEmpty());
    renderHistory();
}

// Throws the whole row away and builds it anew, the generating tile first and then a tile per
// record in the history's order. The index in m_tiles therefore equals the index in the history,
// which the hover events rely on.
void MoreStylePanel::rebuildHistory(const QList<ImageListItem> &history, bool generating)
{
    // Deleted later because a tile's own tapped handler calls render(), which can lead back here
    // while that tile is still at work.
    for (QWidget *tile : std::as_const(m_tiles))
        tile->deleteLater();
    m_tiles.clear();
    if (m_generatingTile)
        m_generatingTile->deleteLater();
    m_generatingTile = nullptr;
    // Frees the layout items alone, as takeAt() hands them over; the widgets they held were dealt
    // with above. The loop ends when the row is empty and takeAt() returns null.
    while (QLayoutItem *item = m_tileRow->takeAt(0))
        delete item;
    QWidget *holder = m_scroll->widget();
    if (generating) {
        m_tileRow->addSpacing(px(5) - px(tileGap));
        const QString text = m_parts.texts ? m_parts.texts->text(LangKey::generating) : QStringLiteral("generating");
        auto *tile = new RecordGeneratingTile(text, px(tileSide), holder);
        // Choosing the running generation means choosing no record. selectHistoryItem() sends
        // nothing on the bus for that, so the window is refreshed by hand.
        tile->tapped = [this] {
            m_bloc->selectHistoryItem(std::nullopt);
            m_window.refresh();
            render();
        };
        m_generatingTile = tile;
        m_tileRow->addWidget(m_generatingTile);
        m_tileRow->addSpacing(px(12) - px(tileGap));
    }
    for (int k = 0; k < history.size(); ++k) {
        const ImageListItem &item = history.at(k);
        auto *tile = new FusionRecordTile(item, px(tileSide), m_parts.images, *m_parts.texts,
                                          [this, item] { confirmDelete(item); }, holder);
        // Tiles report their position and not their pid. The number fits until the row is next
        // rebuilt.
        tile->entered = [this, k] { m_bloc->add(ChangeHoverEvent{k}); };
        tile->left = [this] { m_bloc->add(ChangeHoverEvent{-1}); };
        // The item is captured by value, since the reference into the history may no longer hold
        // when the tap comes.
        tile->tapped = [this, item] {
            m_bloc->selectHistoryItem(item);
            render();
        };
        m_tiles.append(tile);
        m_tileRow->addWidget(tile);
    }
    m_tileRow->addSpacing(px(tileGap));
    // The scroll area does not resize its widget, so the holder takes the new row's width here;
    // the height is then pinned to one tile.
    holder->adjustSize();
    holder->setFixedHeight(px(tileSide));
    // Notes what the row now shows, for renderHistory() to compare with next time.
    m_builtPids.clear();
    for (const ImageListItem &item : history)
        m_builtPids.append(item.pid);
    m_builtGenerating = generating;
}

void MoreStylePanel::renderHistory()
{
    if (!m_scroll || !m_bloc)
        return;
    const std::shared_ptr<ArtStyleManager> styles = m_bloc->styles();
    const QList<ImageListItem> &history = styles->getHistoryList();
    const bool generating = m_window.holder().isStateGenerating();
    QStringList pids;
    for (const ImageListItem &item : history)
        pids.append(item.pid);
    // Tiles are rebuilt only when the pids, their order or the generation state differ. Hovering
    // and scrolling also come through here and must not replace the tile under the pointer.
    if (pids != m_builtPids || generating != m_builtGenerating)
        rebuildHistory(history, generating);
    const MoreStyleState &shown = m_bloc->state();
    for (QWidget *widget : std::as_const(m_tiles)) {
        auto *tile = static_cast<FusionRecordTile *>(widget);
        const int k = int(m_tiles.indexOf(widget));
        // The test for an empty pid keeps a record without one from being marked when nothing is
        // chosen.
        tile->showMarks(!styles->selectedPid.isEmpty() && tile->item().pid == styles->selectedPid, shown.hoverIndex == k);
    }
    // The generating tile is the counterpart of the records: it is marked as chosen exactly when
    // no record is.
    if (m_generatingTile)
        static_cast<RecordGeneratingTile *>(m_generatingTile)->setChosen(!shown.selectedItem);
    const QScrollBar *bar = m_scroll->horizontalScrollBar();
    const QColor dim(255, 255, 255, 128);
    // Each arrow is lit by the distance left on its side: the value for the left one, the maximum
    // less the value for the right one. When everything fits, both distances are 0 and the arrows
    // look alike.
    m_leftArrow->setColour(bar->value() >= litBeyondPx ? QColor(Qt::white) : dim);
    m_rightArrow->setColour(bar->maximum() - bar->value() >= litBeyondPx ? QColor(Qt::white) : dim);
}

#include "moc_more_style_panel.cpp"
