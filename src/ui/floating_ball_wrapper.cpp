/*
 * Chooses by the global window mode what a page is shown in: the page itself, or a see-through box
 * that keeps it hidden, with a movable ball in floating mode. A tap on the ball only posts
 * ToolBarFloatingEvent on the event bus; the switch back is left to its listeners.
 */
#include "ui/floating_ball_wrapper.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "model/global_const.h"
#include "ui/drag_to_move_area.h"
#include "ui/tap_guard.h"

#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// The ball: a tap (no press effect) switches back to the page.
class FloatingBall : public QWidget {
public:
    FloatingBall(const QPixmap &picture)
        : m_picture(picture)
    {
        setAttribute(Qt::WA_TranslucentBackground);
        setObjectName(QStringLiteral("floatingBall"));
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QRectF place(0, 0, FloatingBallWrapper::ballSize, FloatingBallWrapper::ballSize);
        place.moveCenter(QRectF(rect()).center());
        painter.drawPixmap(place, m_picture, QRectF(m_picture.rect()));
    }

    // QWidget's default ignores a press and passes it to the parent; accepting it makes the
    // release arrive here.
    void mousePressEvent(QMouseEvent *event) override { event->accept(); }

    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (rect().contains(event->position().toPoint()) && TapGuard::accept(this))
            EventBus::instance().post(ToolBarFloatingEvent{});
    }

private:
    QPixmap m_picture;
};

} // namespace

QWidget *FloatingBallWrapper::wrapPage(QWidget *page, const QPixmap &ball)
{
    const WindowMode mode = GlobalConst::windowMode;
    // The page comes back untouched and `ball` is not used.
    if (mode == WindowMode::window)
        return page;
    auto *box = new QWidget;
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    // The box owns the page from here on and deletes it with itself, but the page is not in the
    // layout and takes no space.
    page->setParent(box);
    page->hide();
    if (mode == WindowMode::floating)
        layout->addWidget(new DragToMoveAreaNoDouble(new FloatingBall(ball)));
    return box;
}
