/*
 * The widget tree of the frame is built once in the MainView constructor, and render() then
 * applies each state of the logic object to it. User input goes the other way: the navigation
 * column, the no-engine screen, the title bar and the mask add events to MainBloc, and the widgets
 * change when the next state arrives. The two pages are made on the first INITED state and stay in
 * their stack afterwards. When the startup trace is on, a deferred step records the layout after a
 * show or a render.
 */
#include "app/main_view.h"

#include "app/main_bloc.h"
#include "app/nav_menu_view.h"
#include "app/no_engine_view.h"
#include "platform/screen_adapter2.h"
#include "platform/startup_trace.h"
#include "ui/loading/loading_page_wrapper.h"
#include "ui/window/keep_alive_page.h"
#include "ui/window/tool_bar.h"

#include <QGridLayout>
#include <QMouseEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Lies over the pages while tool windows are open: nothing under it can be used, and a press on it
// brings the tool windows forward.
class MaskLayer : public QWidget {
public:
    MaskLayer(std::function<void()> onPress, QWidget *parent)
        : QWidget(parent)
        , m_onPress(std::move(onPress))
    {
        setObjectName(QStringLiteral("mainMask"));
        setAttribute(Qt::WA_NoSystemBackground);
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::ArrowCursor);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        // QWidget's own handler would ignore the press and Qt would pass it on to the parent;
        // accepting it ends it here.
        event->accept();
        m_onPress();
    }
    void mouseReleaseEvent(QMouseEvent *event) override { event->accept(); }
    // Qt sends the second press of a double click as this event, so a double click calls m_onPress
    // once, not twice.
    void mouseDoubleClickEvent(QMouseEvent *event) override { event->accept(); }
    void mouseMoveEvent(QMouseEvent *event) override { event->accept(); }
    void wheelEvent(QWheelEvent *event) override { event->accept(); }

private:
    std::function<void()> m_onPress;
};

} // namespace

// The callbacks made here keep the raw bloc pointer, so bloc must still exist whenever one of them
// runs.
MainView::MainView(MainBloc *bloc, std::shared_ptr<I18N> texts, MainPages pages, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_pageMakers(std::move(pages))
{
    setObjectName(QStringLiteral("mainView"));
    auto *frame = new QWidget;
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    MainToolbarOptions options;
    options.bgColor = QColor::fromRgba(ToolBar::titleBarColour);
    // The mask widget covers only the area below the title bar, so the bar gets its own hooks. The
    // state is read at each call, not captured now.
    options.maskShown = [bloc] { return bloc->state().enableMask; };
    options.clickMask = [bloc] { bloc->add(ClickMaskEvent{}); };
    column->addWidget(ToolBar::mainToolbar(texts, true, std::move(options)));
    auto *divider = new QWidget(frame);
    divider->setFixedHeight(1);
    divider->setAutoFillBackground(true);
    divider->setStyleSheet(QStringLiteral("background: #2E2E2E;"));
    column->addWidget(divider);

    auto *below = new QWidget(frame);
    auto *cell = new QGridLayout(below);
    cell->setContentsMargins(0, 0, 0, 0);
    m_body = new QStackedWidget(below);
    m_content = new QWidget;
    auto *row = new QHBoxLayout(m_content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_nav = new NavMenuView(texts, [bloc](int index) { bloc->add(ChangePageEvent{index}); });
    row->addWidget(m_nav);
    auto *navLine = new QWidget;
    navLine->setFixedWidth(1);
    navLine->setStyleSheet(QStringLiteral("background: #2E2E2E;"));
    row->addWidget(navLine);
    m_pages = new QStackedWidget;
    row->addWidget(m_pages, 1);
    m_noEngine = new NoEngineView(texts, [bloc] { bloc->add(MainAddOrModifyEngineEvent{}); });
    m_body->addWidget(m_content);
    m_body->addWidget(m_noEngine);
    cell->addWidget(m_body, 0, 0);
    m_mask = new MaskLayer([bloc] { bloc->add(ClickMaskEvent{}); }, below);
    // Sharing the grid cell with m_body gives the mask the same geometry at every window size.
    cell->addWidget(m_mask, 0, 0);
    m_mask->hide();
    column->addWidget(below, 1);

    m_loading = new LoadingPageWrapper(frame, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_loading);

    connect(bloc, &BlocBase::stateChanged, this, &MainView::render);
    // The connection reports later changes only; the state the bloc already has must be applied by
    // hand.
    render();
}

QWidget *MainView::currentPage() const
{
    // With an empty stack currentWidget() is null, and the cast passes the null on.
    auto *page = qobject_cast<KeepAlivePage *>(m_pages->currentWidget());
    return page ? page->child() : nullptr;
}

void MainView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The zero timer waits for the event loop, so the layout can settle first; with this as
    // context, the call is dropped if the view is destroyed before it.
    QTimer::singleShot(0, this, &MainView::recordLayout);
}

void MainView::buildPages()
{
    if (m_pagesBuilt)
        return;
    // Set before the makers run, so a state emitted while a page is being made cannot build the
    // pages twice.
    m_pagesBuilt = true;
    // The order here must match MainState: generation at 0, settings at 1. A missing maker still
    // gets a blank page, so the other index does not shift.
    for (const auto &make : {m_pageMakers.generation, m_pageMakers.settings})
        m_pages->addWidget(new KeepAlivePage(make ? make() : new QWidget));
}

void MainView::render()
{
    const MainState &state = m_bloc->state();
    m_loading->setViewStat(state.viewStat);
    // Must come before the index is applied, so that the first INITED state can already select its
    // page.
    if (state.viewStat == ViewStat::INITED)
        buildPages();
    m_body->setCurrentWidget(state.hasConnCfg ? m_content : m_noEngine);
    m_nav->setPageIdx(state.pageIdx);
    // While the stack is empty, pageIdx 1 fails 1 < 0 and is skipped; the render that builds the
    // pages applies it.
    if (state.pageIdx >= 0 && state.pageIdx < m_pages->count())
        m_pages->setCurrentIndex(state.pageIdx);
    m_mask->setVisible(state.enableMask);
    // Raised above its sibling m_body, or the pages could take the pointer events.
    if (state.enableMask)
        m_mask->raise();
    if (isVisible())
        QTimer::singleShot(0, this, &MainView::recordLayout);
}

// For the multi-process tests: what the frame shows and where its controls are in the window.
void MainView::recordLayout()
{
    if (!StartupTrace::enabled())
        return;
    // Read when the timer fires, so after several quick renders each record holds the latest
    // state.
    const MainState &state = m_bloc->state();
    // The generation page's engine box, which opens the engine list window.
    const QWidget *engineBox = m_pages->count() > 0
        ? m_pages->widget(MainState::generationPage)->findChild<QWidget *>(QStringLiteral("engineBox"))
        : nullptr;
    // enableMask is what the state asks for and maskShown what is on screen: isVisible() is also
    // false while a parent is hidden.
    StartupTrace::record("mainFrame", Json{{"windowId", 0},
                                           {"nativeWindow", qulonglong(window()->winId())},
                                           {"inited", state.viewStat == ViewStat::INITED},
                                           {"hasConnCfg", state.hasConnCfg},
                                           {"enableMask", state.enableMask},
                                           {"pageIdx", state.pageIdx},
                                           {"maskShown", m_mask->isVisible()},
                                           {"noEngineShown", m_noEngine->isVisible()},
                                           {"controls", Json{{"nav0", StartupTrace::centreOf(m_nav->entry(0))},
                                                             {"nav1", StartupTrace::centreOf(m_nav->entry(1))},
                                                             {"connectEngine", StartupTrace::centreOf(m_noEngine->connectButton())},
                                                             {"engineBox", StartupTrace::centreOf(engineBox)}}}});
}

#include "moc_main_view.cpp"
