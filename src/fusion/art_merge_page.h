#pragma once

#include "core/page_state.h"
#include "fusion/art_merge_bloc.h"
#include "fusion/art_merge_view.h"

#include <QWidget>

#include <memory>
#include <optional>

class IWindowHandle;

// The art fusion window's page (window 40): it makes the window's logic from the launch
// arguments, starts it and shows its screen; it keeps the rules of every tool window (the window's
// calls onto its bus, the main window's panel covered while it is open, the hot keys).
class ArtMergePage : public QWidget {
    Q_OBJECT
public:
    // What the window's composition root hands the page.
    struct Services {
        ArtMergeBloc::Collaborators logic;
        ArtMergeView::Parts view;
        std::shared_ptr<IWindowHandle> window;
        // Off in the tests that build the page without a window host.
        bool toolWindowRules = true;
    };

    ArtMergePage(const std::optional<RouteSettings> &route, Services services, QWidget *parent = nullptr);
    ~ArtMergePage() override;

    ArtMergeBloc &bloc() { return *m_bloc; }
    ArtMergeView *view() const { return m_view; }

private:
    std::unique_ptr<ArtMergeBloc> m_bloc;
    ArtMergeView *m_view;
};
