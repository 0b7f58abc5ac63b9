#include "ui/lists/staggered_grid.h"

#include "ui/lists/staggered_grid_layout.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

StaggeredGrid::StaggeredGrid(int columns, int tileCount, const std::function<QWidget *(int tile)> &tile,
                             QWidget *parent)
    : QWidget(parent)
    , m_layout(new StaggeredGridLayout(columns, this))
{
    setAttribute(Qt::WA_TranslucentBackground);
    for (int i = 0; i < tileCount; ++i) {
        QWidget *built = tile(i);
        m_layout->addTile(built ? built : new QWidget, i == 0);
    }
}

int StaggeredGrid::columnCount() const
{
    return m_layout->columnCount();
}

int StaggeredGrid::tileCount() const
{
    return m_layout->count();
}

QWidget *StaggeredGrid::tile(int index) const
{
    QLayoutItem *item = m_layout->itemAt(index);
    return item ? item->widget() : nullptr;
}

void StaggeredGrid::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_entered) {
        m_entered = true;
        startEntrance();
    }
}

void StaggeredGrid::startEntrance()
{
    // Each tile starts a sixth of the fade after the one before it. The opacity effect costs a
    // pass per paint, so it goes as soon as the tile is whole.
    constexpr int stepMs = std::max(1, entranceMs / 6);
    for (int i = 0; i < tileCount(); ++i) {
        QWidget *target = tile(i);
        auto *effect = new QGraphicsOpacityEffect(target);
        effect->setOpacity(0.0);
        target->setGraphicsEffect(effect);
        auto *entrance = new QSequentialAnimationGroup(effect);
        entrance->addPause(i * stepMs);
        auto *fade = new QPropertyAnimation(effect, "opacity");
        fade->setDuration(entranceMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        fade->setEasingCurve(QEasingCurve::InOutQuad);
        entrance->addAnimation(fade);
        // Queued: removing the effect deletes it and the animation that is still signalling.
        connect(entrance, &QAbstractAnimation::finished, target, [target, effect] {
            if (target->graphicsEffect() == effect)
                target->setGraphicsEffect(nullptr);
        }, Qt::QueuedConnection);
        entrance->start();
    }
}

#include "moc_staggered_grid.cpp"
