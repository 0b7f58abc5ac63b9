#pragma once

#include "expand/extend_image_panel_bloc.h"
#include "expand/extend_image_panel_view.h"

#include <QWidget>

#include <memory>

// The expand panel as the window's screen builds it: its own logic object on the window's, started
// at once, and its view.
class ExtendImagePanelPage : public QWidget {
    Q_OBJECT
public:
    ExtendImagePanelPage(CropImageBloc &parentBloc, ExtendImagePanelBloc::Collaborators collaborators,
                         ExtendImagePanelView::Services services, QWidget *parent = nullptr);
    ~ExtendImagePanelPage() override;

    ExtendImagePanelBloc &bloc() const { return *m_bloc; }
    ExtendImagePanelView *view() const { return m_view; }

private:
    std::unique_ptr<ExtendImagePanelBloc> m_bloc;
    ExtendImagePanelView *m_view;
};
