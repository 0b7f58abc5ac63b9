#include "ui/window/route_navigator.h"

#include <QEasingCurve>
#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

RouteNavigator::RouteNavigator(QWidget *parent)
    : QWidget(parent)
{
}

void RouteNavigator::push(QWidget *page)
{
    page->setParent(this);
    page->setGeometry(rect());
    m_pages.push_back(page);
    page->show();
    page->raise();
    fadeIn(page);
    emit topChanged(page);
}

void RouteNavigator::replaceTop(QWidget *page)
{
    if (!m_pages.empty()) {
        QWidget *leaving = m_pages.back();
        m_pages.pop_back();
        if (!m_pages.empty()) {
            // The page below stays covered, and the replaced page goes at once: through the fading
            // page either would show as leftovers (the splash or the login form over the panel).
            if (leaving->isVisible()) {
                auto *backdrop = new QWidget(this);
                backdrop->setObjectName(QStringLiteral("routeBackdrop"));
                backdrop->setAutoFillBackground(true);
                QPalette colours = backdrop->palette();
                colours.setColor(QPalette::Window, leaving->palette().color(QPalette::Window));
                backdrop->setPalette(colours);
                backdrop->setGeometry(rect());
                backdrop->show();
                m_backdrops.emplace_back(backdrop);
            } else {
                m_pages.back()->show();
            }
        }
        leaving->deleteLater();
    }
    push(page);
}

void RouteNavigator::pop()
{
    if (!canPop())
        return;
    m_pages.back()->deleteLater();
    m_pages.pop_back();
    dropBackdrops();
    m_pages.back()->show();
    emit topChanged(m_pages.back());
}

void RouteNavigator::dropBackdrops()
{
    for (const QPointer<QWidget> &backdrop : m_backdrops)
        delete backdrop.data();
    m_backdrops.clear();
}

void RouteNavigator::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    for (QWidget *page : m_pages)
        page->setGeometry(rect());
    for (const QPointer<QWidget> &backdrop : m_backdrops)
        if (backdrop)
            backdrop->setGeometry(rect());
}

void RouteNavigator::fadeIn(QWidget *page)
{
    // The first page shows at once: nothing is below it to fade from, and the window's first frame
    // must not wait for an animation.
    if (m_pages.size() == 1)
        return;
    auto *effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(0.1);
    page->setGraphicsEffect(effect);
    auto *fade = new QPropertyAnimation(effect, "opacity", page);
    fade->setDuration(fadeMs);
    fade->setStartValue(0.1);
    fade->setEndValue(1.0);
    // The curve Material calls fast-out-slow-in.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.4, 0.0), QPointF(0.2, 1.0), QPointF(1.0, 1.0));
    fade->setEasingCurve(curve);
    // An opacity effect renders the page through an off-screen picture: dropped once opaque.
    connect(fade, &QPropertyAnimation::finished, page, [this, page] {
        page->setGraphicsEffect(nullptr);
        coverBelow(page);
    });
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

void RouteNavigator::coverBelow(QWidget *page)
{
    // A later push or a pop while this page faded in leaves it elsewhere than on top: the page
    // that is on top then covers, once its own fade ends.
    if (m_pages.empty() || m_pages.back() != page)
        return;
    for (QWidget *below : m_pages)
        if (below != page)
            below->hide();
    dropBackdrops();
    emit settled(page);
}

#include "moc_route_navigator.cpp"
