/*
 * Keeps one content widget alive while the wrapping around it changes with the window's display
 * mode. The root logic's state changes and the mode exchange event both end in rebuild(), which
 * unwraps the content and wraps it again. Without a window manager neither exists, so the
 * constructor's rebuild() is the last.
 */
#include "app/entry_page.h"

#include "app/app_bloc.h"
#include "core/global_events.h"
#include "fleet/multi_window_tools.h"
#include "fleet/window_fleet.h"
#include "model/global_const.h"
#include "ui/window/floating_ball_wrapper.h"

#include <QFont>
#include <QLocale>
#include <QVBoxLayout>

EntryPage::EntryPage(QWidget *content, QWidget *parent, std::shared_ptr<AppWindowManager> window, BallPicture ball)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
    , m_content(content)
    , m_readBall(std::move(ball))
{
    setFont(QFont(QStringLiteral("ComicNeue")));
    setLocale(QLocale(QLocale::Chinese, QLocale::China));
    m_layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    MultiWindowTools::installBusHandler();
    if (window) {
        m_bloc = std::make_unique<AppBloc>(std::move(window));
        connect(m_bloc.get(), &BlocBase::stateChanged, this, &EntryPage::rebuild);
        // The switch itself shows an empty box: the mode changes before any state is emitted.
        m_exchanges = registerGlobalEvent<WindowOrFloatingExchangeEvent>(
            [this](const WindowOrFloatingExchangeEvent &) { rebuild(); });
        // Added last, so that the state connection and the subscription are in place before the
        // first event is handled.
        m_bloc->add(AppInitEvent{});
    }
}

EntryPage::~EntryPage()
{
    m_exchanges.cancel();
    if (m_bloc)
        m_bloc->close();
    WindowFleet::setMethodHandler(nullptr);
}

void EntryPage::rebuild()
{
    if (!m_content)
        return;
    // The content is kept across rebuilds: only its wrapping (panel, ball or empty box) changes.
    if (m_shown)
        m_layout->removeWidget(m_shown);
    // Must come before the delete below: content still inside the old wrapper would be deleted
    // with it as its child.
    if (m_content->parentWidget() != this)
        m_content->setParent(this);
    if (m_shown && m_shown != m_content)
        delete m_shown;
    // The reader is emptied after its first use, so later switches to the ball reuse m_ball.
    if (GlobalConst::windowMode == WindowMode::floating && m_readBall) {
        m_ball = m_readBall();
        m_readBall = nullptr;
    }
    m_shown = FloatingBallWrapper::wrapPage(m_content, m_ball);
    m_layout->addWidget(m_shown);
    m_shown->show();
}

#include "moc_entry_page.cpp"
