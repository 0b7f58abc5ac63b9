/*
 * Draws the engine list's state and turns taps into events for the logic object. The constructor
 * builds the widgets once; after that each stateChanged runs render(), which sets the wrapper's
 * view state and, once the list is INITED, reloads the grid from the state's entries. A change of
 * language makes render() throw the widgets away and build them again inside the same m_content.
 * With tracing on, the positions of the cards and the buttons are recorded after the layout has
 * settled.
 */
#include "enginewin/ai_engine_list_view.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/json.h"
#include "engine/ai_engine_kind.h"
#include "enginewin/ai_engine_list_bloc.h"
#include "enginewin/engine_cards.h"
#include "fleet/multi_window_tools.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "hotkey/hot_key_tools.h"
#include "platform/screen_adapter2.h"
#include "platform/startup_trace.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/pill_button.h"
#include "ui/lists/header_and_footer_staggered_list_view.h"
#include "ui/loading/loading_page_wrapper.h"
#include "ui/window/tool_bar.h"
#include "winkit/kit_labels.h"

#include <QScrollArea>

#include <algorithm>
#include <QTimer>
#include <QVBoxLayout>

namespace {

using DesignPixels::d;

// The engine grid: two columns of cards under an empty header, the list's empty page when the list
// has no entry. Its items are the state's entries; no file is read here.
class AIEngineSuperList : public HeaderAndFooterStaggeredListView<QList<AIEngineItemEntity>, AIEngineItemEntity> {
public:
    AIEngineSuperList(AiEngineListBloc &bloc, std::shared_ptr<I18N> texts)
        : HeaderAndFooterStaggeredListView(texts)
        , m_bloc(bloc)
        , m_texts(std::move(texts))
    {
    }

protected:
    QCoro::Task<QList<AIEngineItemEntity>> getItemData(int) override { co_return m_bloc.state().entries; }
    QList<AIEngineItemEntity> dataSource(const QList<AIEngineItemEntity> &data) override { return data; }
    QWidget *headerView(int) override
    {
        auto *header = new QWidget;
        header->setFixedHeight(d(4));
        return header;
    }
    QWidget *childItemBuilder(int index) override
    {
        // A copy, which the tap actions below capture by value: a tap sends the entry the card was
        // drawn from, even if the list has been replaced since.
        const AIEngineItemEntity entry = controller()->itemList.at(index);
        const auto kind = AIEngineKindExtension::fromName(entry.engine);
        // A name that matches no kind still has to give a widget for its index, so an empty one
        // stands in.
        if (!kind)
            return new QWidget;
        EngineCard::Actions actions;
        AiEngineListBloc *bloc = &m_bloc;
        actions.choose = [bloc, entry] { bloc->add(ChangeEngineEvent{entry}); };
        if (*kind != AIEngineKind::server)
            actions.edit = [bloc, entry] { bloc->add(AddOrModifyEngineEvent{entry}); };
        // Every card gets the same connection state; the card itself shows it only when its entry
        // is the one in use.
        auto *card = new EngineCard(entry, entry.name(m_texts->lookup()), m_texts, m_bloc.state().connState,
                                    std::move(actions));
        // Read back by recordLayout() to tell the cards apart.
        card->setProperty("entryId", entry.id);
        // The grid sets its tiles edge to edge; the gap between cards is each tile's margin.
        auto *tile = new QWidget;
        auto *frame = new QVBoxLayout(tile);
        frame->setContentsMargins(d(6), d(6), d(6), d(6));
        frame->addWidget(card);
        return tile;
    }

private:
    AiEngineListBloc &m_bloc;
    std::shared_ptr<I18N> m_texts;
};

// In the coordinates of the top-level window.
Json centreOf(const QWidget *widget)
{
    const QPoint centre = widget->mapTo(widget->window(), widget->rect().center());
    return Json::array({centre.x(), centre.y()});
}

} // namespace

AiEngineListView::AiEngineListView(AiEngineListBloc &bloc, std::shared_ptr<WindowController> controller,
                                   std::shared_ptr<I18N> texts, std::shared_ptr<const WebLinkOpener> web, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_controller(std::move(controller))
    , m_texts(std::move(texts))
    , m_web(std::move(web))
{
    // Without this a child widget leaves its palette's Window colour unpainted and the parent
    // shows through.
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(LoadingPageWrapper::background));
    setPalette(colours);
    m_content = new QWidget;
    auto *column = new QVBoxLayout(m_content);
    column->setContentsMargins(0, 0, 0, d(14));
    column->setSpacing(0);
    m_wrapper = new LoadingPageWrapper(m_content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_wrapper);
    // Has to come before render(), which uses m_grid; it also sets m_lang, so the first render()
    // does not build everything twice.
    rebuild();

    connect(&m_bloc, &BlocBase::stateChanged, this, &AiEngineListView::render);
    // The view's start: the window's calls come onto the bus, the main window masks its panel.
    MultiWindowTools::installBusHandler();
    WindowFleet::addListener(this);
    MultiWindowTools::sendEventToMain(QStringLiteral("disable_main_control"));
    ErrorGuard::spawn("hot keys", [] { return HotKeyTools::registerHotkeys(); });
    // The signal tells only of later changes, so the state as it is now is drawn by hand.
    render();
}

AiEngineListView::~AiEngineListView()
{
    // Pairs with addListener in the constructor: the fleet must not keep a pointer to a view that
    // is gone.
    WindowFleet::removeListener(this);
}

// Empties the column and fills it again in the current language. The widget pointers kept as
// members refer to deleted widgets once the loop has run, so each of them is set anew below.
void AiEngineListView::rebuild()
{
    auto *column = static_cast<QVBoxLayout *>(m_content->layout());
    // Deleting a layout item does not delete its widget, so both are deleted here. For a spacing
    // item widget() is null, which delete accepts.
    while (QLayoutItem *item = column->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const I18N &texts = *m_texts;
    m_lang = texts.currentLang();
    m_toolbar = ToolBar::subWindowToolbar(m_texts, m_controller, texts.text(LangKey::engine_list));
    column->addWidget(m_toolbar);
    auto *grid = new AIEngineSuperList(m_bloc, m_texts);
    grid->setContentsMargins(d(16), d(6), d(16), 0);
    m_grid = grid;
    // The stretch gives the grid all the height that the fixed parts leave over.
    column->addWidget(grid, 1);
    column->addSpacing(d(12));
    // An event without an entity asks for a new entry, unlike the edit action of a card, which
    // carries its own.
    m_add = ButtonWidgets::primaryActiveButton(texts.text(LangKey::connect_new_engine), 40, QMarginsF(),
                                               [this] { m_bloc.add(AddOrModifyEngineEvent{}); }, 200);
    m_add->setObjectName(QStringLiteral("addEngine"));
    column->addWidget(m_add, 0, Qt::AlignHCenter);
    column->addSpacing(d(10));
    m_help = KitLabels::helpLink(texts.text(LangKey::how_add_engine), KitLabels::helpSection(QStringLiteral("add-engine")), m_web);
    column->addWidget(m_help, 0, Qt::AlignHCenter);
}

// Sorts by place on the screen, because findChildren follows the object tree and not the layout.
// The key is y * 10000 + x, so the row decides first: cards at (22, 60), (300, 60) and (22, 150)
// get 600022, 600300 and 1500022. This holds as long as x stays below 10000.
QList<EngineCard *> AiEngineListView::cards() const
{
    QList<EngineCard *> found = m_grid->findChildren<EngineCard *>();
    std::sort(found.begin(), found.end(), [](const EngineCard *a, const EngineCard *b) {
        return a->mapTo(a->window(), QPoint()).y() * 10000 + a->mapTo(a->window(), QPoint()).x()
            < b->mapTo(b->window(), QPoint()).y() * 10000 + b->mapTo(b->window(), QPoint()).x();
    });
    return found;
}

void AiEngineListView::render()
{
    const AiEngineListState &state = m_bloc.state();
    // A language change redraws every text: the screen is built again in the new language. (Its
    // title is the same in both Chinese scripts: the language itself tells.)
    if (m_texts->currentLang() != m_lang)
        rebuild();
    m_wrapper->setViewStat(state.viewStat);
    if (state.viewStat == ViewStat::INITED) {
        auto *grid = static_cast<AIEngineSuperList *>(m_grid);
        // The grid builds its cards from its controller's itemList, so new entries in the state
        // reach it only through a reload.
        ErrorGuard::spawn("engine grid", [controller = grid->controller()]() { return controller->resetData(); });
    }
    // The zero delay lets pending layout work run first, since new widgets have no final geometry
    // yet. With this as the context object, the call is dropped if the view is deleted before
    // then.
    if (StartupTrace::enabled())
        QTimer::singleShot(0, this, &AiEngineListView::recordLayout);
}

void AiEngineListView::recordLayout()
{
    // Positions mean something only for a visible window with its list loaded; other calls record
    // nothing.
    if (!isVisible() || m_bloc.state().viewStat != ViewStat::INITED)
        return;
    Json cards = Json::array();
    for (const EngineCard *card : this->cards()) {
        cards.push_back(Json{{"id", card->property("entryId").toString().toStdString()},
                             {"current", card->current()},
                             {"name", card->nameText().toStdString()},
                             {"centre", centreOf(card)}});
    }
    // Without a controller the page was shown on its own, and the window number of the engine list
    // is used.
    StartupTrace::record("engineList", Json{{"windowId", m_controller ? m_controller->windowId() : 10},
                                            {"nativeWindow", qulonglong(window()->winId())},
                                            {"lang", langCode(m_texts->currentLang()).toStdString()},
                                            {"cards", cards},
                                            {"add", centreOf(m_add)},
                                            {"help", centreOf(m_help)}});
}

// A render() that ran before the window was shown recorded nothing, as recordLayout() skips a
// hidden view; showing it gives the second chance.
void AiEngineListView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (StartupTrace::enabled())
        QTimer::singleShot(0, this, &AiEngineListView::recordLayout);
}

// Another window may have written the list file while this one was in the background, so gaining
// the focus asks for a refresh, and the main window is told of the focus as well.
void AiEngineListView::onWindowFocus()
{
    sendEvent(RefreshEngineListEvent{false, {}});
    MultiWindowTools::sendEventToMain(QStringLiteral("multi_window_onfocus"));
}

void AiEngineListView::onWindowResized()
{
    // Resizes are passed on only when the state allows resizing by dragging.
    if (m_bloc.state().dragResizeEnabled)
        sendEvent(WindowResizedEvent{});
}

#include "moc_ai_engine_list_view.cpp"
