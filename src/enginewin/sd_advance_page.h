#pragma once

#include "enginewin/sd_advance_bloc.h"

#include <QWidget>

#include <memory>

class I18N;
class WebLinkOpener;
class SdAdvanceView;
class WindowController;

// The Stable Diffusion advanced settings window's page, as the window table builds it: its logic
// object, started at once, and its screen.
class SdAdvancePage : public QWidget {
    Q_OBJECT
public:
    SdAdvancePage(std::shared_ptr<WindowController> controller, const RouteSettings &route,
                  SdAdvanceBloc::Collaborators collaborators, QWidget *parent = nullptr);
    ~SdAdvancePage() override;

    SdAdvanceBloc &bloc() const { return *m_bloc; }
    SdAdvanceView *view() const { return m_view; }

private:
    std::shared_ptr<I18N> m_texts;
    std::shared_ptr<const WebLinkOpener> m_web;
    std::unique_ptr<SdAdvanceBloc> m_bloc;
    SdAdvanceView *m_view;
};
