/*
 * Builds the fusion window in a fixed order: the launch arguments become a state, the state moves
 * into the logic, and the view is built over that logic. The init event goes out last, once the
 * view listens, and the destructor closes the logic.
 */
#include "fusion/art_merge_page.h"

#include "core/error_guard.h"
#include "fleet/multi_window_tools.h"
#include "hotkey/hot_key_tools.h"

#include <QVBoxLayout>

ArtMergePage::ArtMergePage(const std::optional<RouteSettings> &route, Services services, QWidget *parent)
    : QWidget(parent)
{
    std::unique_ptr<ArtMergeState> state = ArtMergeBloc::stateFrom(route);
    // Set before the move below, after which this pointer is empty.
    state->windowController = services.window;
    m_bloc = std::make_unique<ArtMergeBloc>(std::move(state), std::move(services.logic));
    m_view = new ArtMergeView(*m_bloc, std::move(services.view), this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(m_view);
    if (services.toolWindowRules) {
        // The window's calls come onto its bus; the main window covers its panel meanwhile.
        MultiWindowTools::installBusHandler();
        MultiWindowTools::sendEventToMain(QStringLiteral("disable_main_control"));
        ErrorGuard::spawn("hot keys", [] { return HotKeyTools::registerHotkeys(); });
    }
    m_bloc->add(ArtMergeInitEvent{});
}

ArtMergePage::~ArtMergePage()
{
    m_bloc->close();
}

#include "moc_art_merge_page.cpp"
