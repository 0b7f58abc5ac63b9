/*
 * Picks the widget to show from the global window mode. Window mode returns the page itself; other
 * modes return a translucent box that holds the hidden page, plus a draggable ball in floating
 * mode. Tapping the ball only posts an event.
 */
#include "ui/window/floating_ball_wrapper.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "model/global_const.h"
#include "ui/controls/common_tap.h"
#include "ui/pictures/picture_icon.h"
#include "ui/window/drag_to_move_area.h"

#include <QVBoxLayout>
#include <QWidget>

namespace {

// The ball: a tap (no press effect) switches back to the page.
QWidget *floatingBall(const QPixmap &picture)
{
    auto *ball = new CommonTap([] { EventBus::instance().post(ToolBarFloatingEvent{}); },
                               new PictureIcon(picture, QSize(FloatingBallWrapper::ballSize, FloatingBallWrapper::ballSize)));
    ball->setObjectName(QStringLiteral("floatingBall"));
    return ball;
}

} // namespace

QWidget *FloatingBallWrapper::wrapPage(QWidget *page, const QPixmap &ball)
{
    const WindowMode mode = GlobalConst::windowMode;
    if (mode == WindowMode::window)
        return page;
    auto *box = new QWidget;
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // The box becomes the page's owner, so deleting the box deletes the page. The explicit hide
    // keeps the page out of sight when the box is shown.
    page->setParent(box);
    page->hide();
    if (mode == WindowMode::floating)
        layout->addWidget(new DragToMoveAreaNoDouble(floatingBall(ball)));
    return box;
}
