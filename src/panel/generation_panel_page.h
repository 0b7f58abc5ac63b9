#pragma once

#include <QWidget>

#include <memory>

class IndexBloc;
class IndexView;
class LoadingPageWrapper;
class ServiceRegistry;
struct GenerationPanelServices;

// The main window's generation page: makes the panel's logic from the window's registry
// (GenerationPanelServices), starts it and shows its view in the loading wrapper until the logic
// is ready. Its design size is 350 x 672, scaled by sd(); it takes what space its frame gives it.
class GenerationPanelPage : public QWidget {
    Q_OBJECT
public:
    explicit GenerationPanelPage(ServiceRegistry &registry, QWidget *parent = nullptr);
    ~GenerationPanelPage() override;

    IndexBloc &bloc() { return *m_bloc; }
    IndexView *view() const { return m_view; }

    QSize sizeHint() const override;

private:
    void render();

    // The view reads the services for its whole life.
    std::shared_ptr<GenerationPanelServices> m_services;
    std::unique_ptr<IndexBloc> m_bloc;
    IndexView *m_view;
    LoadingPageWrapper *m_wrapper;
};
