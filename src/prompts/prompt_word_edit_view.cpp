/*
 * Lays out the prompt words window, draws the bloc's state into it and turns taps and typing into
 * bloc events. Control runs in a circle: a widget adds an event, the bloc changes its state,
 * stateChanged calls render, and render hands the state to the tab in front. The constructor also
 * announces the window to the main window and registers the hot keys, which the destructor
 * unregisters. The top tabs, the search popup and its mask lie outside the layouts, so their
 * geometry is set by hand.
 */
#include "prompts/prompt_word_edit_view.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/json.h"
#include "fleet/multi_window_tools.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "hotkey/hot_key_tools.h"
#include "platform/screen_adapter2.h"
#include "platform/startup_trace.h"
#include "prompts/prompt_edit_area.h"
#include "prompts/prompt_input_line.h"
#include "prompts/prompt_library_tab.h"
#include "prompts/prompt_look.h"
#include "prompts/prompt_panel.h"
#include "prompts/prompt_pill.h"
#include "prompts/prompt_search_popup.h"
#include "prompts/prompt_top_tabs.h"
#include "prompts/prompt_word_edit_bloc.h"
#include "prompts/prompt_word_list_view.h"
#include "prompts/prompt_word_tab_list.h"
#include "prompts/prompt_word_tile.h"
#include "ui/loading/loading_page_wrapper.h"
#include "ui/window/tool_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using PromptLook::px;

constexpr double sidePadding = 20;
constexpr double tabsTop = 6;
constexpr double bodyTop = 51;
constexpr double popupHeight = 350;

// The centre in window coordinates as [x, y]: a 100 by 40 widget whose corner is at (10, 20) gives
// [59, 39], since QRect::center rounds down here.
Json centreOf(const QWidget *widget)
{
    const QPoint centre = widget->mapTo(widget->window(), widget->rect().center());
    return Json::array({centre.x(), centre.y()});
}

Json centreOf(const QWidget *widget, const QRect &inside)
{
    const QPoint centre = widget->mapTo(widget->window(), inside.center());
    return Json::array({centre.x(), centre.y()});
}

Json wordsOf(const QList<PromptWordListItem> &words)
{
    Json keys = Json::array();
    for (const PromptWordListItem &word : words)
        keys.push_back(word.key.toStdString());
    return keys;
}

} // namespace

PromptWordEditView::PromptWordEditView(PromptWordEditBloc &bloc, std::shared_ptr<WindowController> controller,
                                       std::shared_ptr<I18N> texts, PromptHistoryTab::PanelMaker historyPanel,
                                       QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_controller(std::move(controller))
    , m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("promptWordsPage"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, PromptLook::dark);
    setPalette(colours);

    m_content = new QWidget;
    m_tabs = new PromptTopTabs(m_texts, [this](int index) { m_bloc.add(PromptChangeTagEvent{index}); }, m_content);
    // The tab body, in the colour of the selected top tab.
    auto *body = new PromptPanel(PromptLook::page, 0, m_content);
    body->setObjectName(QStringLiteral("promptBody"));
    // The page order follows the tag index, 0 the words and 1 the history; render relies on it.
    m_bodies = new QStackedLayout(body);

    m_wordsBody = new QWidget;
    auto *row = new QHBoxLayout(m_wordsBody);
    row->setContentsMargins(px(sidePadding), px(16), px(sidePadding), px(12));
    row->setSpacing(px(20));
    auto *left = new QVBoxLayout;
    left->setSpacing(px(12));
    m_input = new PromptInputLine(m_texts, m_bloc.state().promptInputCtrl);
    PromptInputLine::Actions words;
    words.edited = [this](const QString &text) { m_bloc.add(PromptSearchEvent{text}); };
    words.submitted = [this](const QString &) { m_bloc.add(EnterTranslateEvent{}); };
    m_input->setActions(words);
    // Escape in the search line closes its open results only (see eventFilter).
    m_input->field()->installEventFilter(this);
    left->addWidget(m_input);
    m_library = new PromptWordTabList(m_bloc, m_texts);
    m_library->setObjectName(QStringLiteral("promptLibrary"));
    left->addWidget(m_library, 1);
    row->addLayout(left, 65);
    m_edit = new PromptEditArea(m_bloc, m_texts);
    row->addWidget(m_edit, 35);
    m_bodies->addWidget(m_wordsBody);

    m_history = new PromptHistoryTab(m_bloc, m_texts, std::move(historyPanel));
    m_history->setContentsMargins(px(sidePadding), px(16), px(sidePadding), px(16));
    m_bodies->addWidget(m_history);

    // Over everything else of the body: the search popup, and under it the mask that closes it.
    m_mask = new PromptSearchMask(m_bloc, m_content);
    m_popup = new PromptSearchPopup(m_bloc, m_texts, m_content);
    m_mask->hide();
    m_popup->hide();

    auto *contentLayout = new QVBoxLayout(m_content);
    contentLayout->setContentsMargins(0, 0, 0, 0);
    contentLayout->addSpacing(px(bodyTop));
    contentLayout->addWidget(body, 1);
    m_tabs->raise();

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_wrapper = new LoadingPageWrapper(m_content);
    column->addWidget(m_wrapper, 1);
    // Builds the first tool bar too, so the column layout and the parts it retranslates must exist
    // by now.
    retranslate();

    connect(&m_bloc, &BlocBase::stateChanged, this, &PromptWordEditView::render);
    // The view's start: the window's calls come onto the bus, the main window masks its panel,
    // and the user's hot keys work in this window too.
    MultiWindowTools::installBusHandler();
    WindowFleet::addListener(this);
    MultiWindowTools::sendEventToMain(QStringLiteral("disable_main_control"));
    ErrorGuard::spawn("hot keys", [] { return HotKeyTools::registerHotkeys(); });
    // The connection brings later changes only; the state the bloc already holds is drawn here.
    render();
}

PromptWordEditView::~PromptWordEditView()
{
    // The fleet was given a plain pointer to this view, which must not outlive it.
    WindowFleet::removeListener(this);
    // The lambda captures nothing, so the task does not need the view to live on.
    ErrorGuard::spawn("hot keys", [] { return HotKeyTools::unregisterAll(); });
}

// The tool bar gets its title when it is made, so a changed title means a new bar, put at place 0
// above the content; the same title keeps the old bar. Without texts a fixed title is used.
void PromptWordEditView::retranslate()
{
    const QString title = m_texts ? m_texts->text(LangKey::prompt_word_edit) : QStringLiteral("PROMPT_WORD");
    if (!m_toolbar || title != m_title) {
        auto *column = static_cast<QVBoxLayout *>(layout());
        QWidget *bar = ToolBar::subWindowToolbar(m_texts, m_controller, title);
        if (column) {
            if (m_toolbar) {
                column->removeWidget(m_toolbar);
                // deleteLater keeps the old bar alive until control is back in the event loop, in
                // case one of its own handlers is still running.
                m_toolbar->deleteLater();
            }
            column->insertWidget(0, bar);
        } else {
            bar->setParent(this);
        }
        m_toolbar = bar;
        // render compares against this title; left stale, it would cause a retranslation on each
        // call.
        m_title = title;
    }
    m_tabs->retranslate();
    m_input->retranslate();
    m_library->retranslate();
    m_popup->retranslate();
    m_edit->retranslate();
    m_history->retranslate();
}

// Draws from the whole state, not from a difference. Only the tab in front is rendered; the other
// keeps its last look until it is chosen.
void PromptWordEditView::render()
{
    const PromptWordEditState &state = m_bloc.state();
    // A language change redraws every text.
    if (m_texts && m_texts->text(LangKey::prompt_word_edit) != m_title)
        retranslate();
    m_wrapper->setViewStat(state.viewStat);
    m_tabs->setSelected(state.tagIndex);
    m_bodies->setCurrentIndex(state.tagIndex == 1 ? 1 : 0);
    if (state.tagIndex == 1)
        m_history->render(state);
    else {
        m_library->render(state);
        m_edit->render(state);
    }
    // An open search does not show over the history tab, even if showSearch is still set.
    const bool popup = state.showSearch && state.tagIndex == 0;
    if (popup) {
        m_popup->render(state);
        placePopup();
        // The order matters: raised the other way round, the mask would cover the popup and take
        // its taps.
        m_mask->raise();
        m_popup->raise();
    }
    m_mask->setVisible(popup);
    m_popup->setVisible(popup);
    // Several renders in one turn of the event loop share one record: the flag stays set until the
    // queued recordLayout runs.
    if (StartupTrace::enabled() && !m_recordPending) {
        m_recordPending = true;
        QTimer::singleShot(0, this, &PromptWordEditView::recordLayout);
    }
}

void PromptWordEditView::placePopup()
{
    m_mask->setGeometry(m_content->rect());
    const QPoint corner = m_library->mapTo(m_content, QPoint(0, 0));
    // The 0.65 matches the library's 65 to 35 share of the row. If px and sd change nothing, a
    // 1000 wide window gives 650 - 51 = 599; the popup is then 615 wide, reaching 8 beyond that
    // width on both sides.
    const int width = std::max(px(200), qRound(window()->width() * 0.65 - sd(51)));
    m_popup->setGeometry(corner.x() - px(8), corner.y() - px(12), width + px(16), px(popupHeight));
}

void PromptWordEditView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The content spans the view's width.
    m_tabs->setGeometry(px(sidePadding), px(tabsTop), width() - px(sidePadding), m_tabs->height());
    // The popup follows the library once the layouts have placed it.
    QTimer::singleShot(0, this, [this] {
        if (m_popup->isVisible())
            placePopup();
    });
}

void PromptWordEditView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_tabs->setGeometry(px(sidePadding), px(tabsTop), width() - px(sidePadding), m_tabs->height());
    // recordLayout writes nothing for a hidden view, so renders before the first show may leave no
    // record; showing queues one.
    if (StartupTrace::enabled() && !m_recordPending) {
        m_recordPending = true;
        QTimer::singleShot(0, this, &PromptWordEditView::recordLayout);
    }
}

void PromptWordEditView::onWindowResized()
{
    if (m_bloc.state().enableDragResize)
        sendEvent(WindowResizedEvent{});
}

void PromptWordEditView::onWindowMove()
{
    if (m_bloc.state().enableDragResize)
        m_bloc.refresh();
}

void PromptWordEditView::recordLayout()
{
    // Cleared before the visibility check; otherwise a call while hidden would block all later
    // records.
    m_recordPending = false;
    if (!isVisible())
        return;
    const PromptWordEditState &state = m_bloc.state();
    Json controls = Json::object();
    controls["use"] = centreOf(m_edit->useButton());
    controls["wordsTab"] = centreOf(m_tabs, m_tabs->tabRect(0));
    controls["historyTab"] = centreOf(m_tabs, m_tabs->tabRect(1));
    const QList<PromptWordTile *> tiles = m_library->wordList()->tiles();
    Json shownTiles = Json::array();
    for (const PromptWordTile *tile : tiles) {
        if (tile->isVisibleTo(this) && shownTiles.size() < 5)
            shownTiles.push_back(Json{{"key", tile->word().key.toStdString()}, {"centre", centreOf(tile)}});
    }
    // Without a controller the id is 50, and without texts the language is empty; the record is
    // written all the same. winId() makes Qt create a native window if there is none yet.
    StartupTrace::record("promptWords",
                         Json{{"windowId", m_controller ? m_controller->windowId() : 50},
                              {"nativeWindow", qulonglong(window()->winId())},
                              {"lang", m_texts ? langCode(m_texts->currentLang()).toStdString() : std::string()},
                              {"title", m_title.toStdString()},
                              {"inited", state.viewStat == ViewStat::INITED},
                              {"openFrom", state.openFrom},
                              {"isNegative", state.isNegative},
                              {"promptArr", wordsOf(state.promptArr)},
                              {"negativePromptArr", wordsOf(state.negativePromptArr)},
                              {"tiles", shownTiles},
                              {"controls", controls}});
}

// Qt sends ShortcutOverride ahead of the key press. Accepting it claims the key for the field, so
// no Qt shortcut takes it and the KeyPress follows. Both return true, so the field itself sees
// neither. With the popup hidden, Escape goes its usual way.
bool PromptWordEditView::eventFilter(QObject *watched, QEvent *event)
{
    // The search's results are a popup over the library: while they show, Escape in the search
    // line closes them and nothing else (the window's Escape would close the whole window).
    const bool escape = (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Escape;
    if (watched == m_input->field() && escape && m_popup->isVisible()) {
        event->accept();
        // Only on the press, so the override before it adds no second event; false keeps the
        // search's page count.
        if (event->type() == QEvent::KeyPress)
            m_bloc.add(PromptSearchCloseEvent{false});
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

#include "moc_prompt_word_edit_view.cpp"
