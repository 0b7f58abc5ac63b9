#pragma once

#include "core/event_bus.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>

class AppBloc;
class AppWindowManager;
class QVBoxLayout;

// The main window's root view: the application shell around the main content, drawn as the panel
// or as the floating ball after the window's display mode. While it exists it takes the calls of
// the tool windows onto the window's bus.
class EntryPage : public QWidget {
    Q_OBJECT
public:
    // `window` drives the main window for the root logic; without one the page never switches to
    // the ball. `ball` is the floating ball's picture.
    explicit EntryPage(QWidget *content, QWidget *parent = nullptr,
                       std::shared_ptr<AppWindowManager> window = nullptr, const QPixmap &ball = {});
    ~EntryPage() override;

private:
    void rebuild();

    std::unique_ptr<AppBloc> m_bloc;
    Subscription m_exchanges;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_shown;
    QPixmap m_ball;
};
