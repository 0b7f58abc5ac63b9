#pragma once

#include "core/event_bus.h"

#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <functional>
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
    // Reads the floating ball's picture. The window starts as the panel, so the picture is read
    // the first time the ball shows, not before the window's first frame.
    using BallPicture = std::function<QPixmap()>;

    // `window` drives the main window for the root logic; without one the page never switches to
    // the ball.
    explicit EntryPage(QWidget *content, QWidget *parent = nullptr,
                       std::shared_ptr<AppWindowManager> window = nullptr, BallPicture ball = {});
    ~EntryPage() override;

private:
    void rebuild();

    std::unique_ptr<AppBloc> m_bloc;
    Subscription m_exchanges;
    QVBoxLayout *m_layout;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_shown;
    BallPicture m_readBall;
    QPixmap m_ball;
};
