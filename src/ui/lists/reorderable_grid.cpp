/*
 * Shows the records of a ReorderableBuilder as child widgets, one box per key around the widget
 * the factory made. The builder holds the order; build() turns it into positions, slides, fades
 * and the hidden hole of the dragged cell. Slots are computed from the grid's width, so measuring
 * a child means passing its slotRect. An event filter on every box and its descendant widgets
 * turns a held left press into a drag, in which a painted copy follows the pointer. On release the
 * builder settles the order and orderChanged reports it.
 */
#include "ui/lists/reorderable_grid.h"

#include "core/timer_service.h"
#include "platform/screen_adapter2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChildEvent>
#include <QCoreApplication>
#include <QGraphicsOpacityEffect>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

// The lifted cell: a picture of it at its measured size over a soft shadow (black at 20 %, 3 down,
// blurred 6 and spread 5) that fades in as the cell rises.
class ReorderableDragCopy : public QWidget {
public:
    static constexpr int blur = 6;
    static constexpr int spread = 5;
    static constexpr int drop = 3;
    // 6 + 5 + 3 = 14, the farthest the shadow reaches, at its bottom edge. The same margin on all
    // sides keeps it from being clipped.
    static constexpr int margin = blur + spread + drop;

    ReorderableDragCopy(const QPixmap &picture, QSize size, QWidget *parent)
        : QWidget(parent)
        , m_picture(picture)
        , m_size(size)
    {
        // The copy lies under the pointer during the drag and must not take mouse events from the
        // cells.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
        resize(size + QSize(2 * margin, 2 * margin));
        auto *rise = new QVariantAnimation(this);
        rise->setStartValue(0.0);
        rise->setEndValue(1.0);
        rise->setDuration(ReorderableGrid::liftShadowMs);
        connect(rise, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
            m_shadow = value.toDouble();
            update();
        });
        rise->start();
    }

    QSize childSize() const { return m_size; }
    // Puts the picture's top-left at `topLeft` of the parent.
    void moveChildTo(QPoint topLeft) { move(topLeft - QPoint(margin, margin)); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        const QRectF body(margin, margin, m_size.width(), m_size.height());
        // Stacked rings thin out toward the edge, standing in for the blur.
        const QRectF shadow = body.translated(0, drop).adjusted(-spread, -spread, spread, spread);
        for (int ring = blur; ring >= 0; --ring) {
            // At full rise each of the 7 rings has alpha qRound(0.2 / 7 * 255) = 7. They overlap
            // under the cell, where they add up to a little under 20 %, and thin out ring by ring
            // outward.
            const double alpha = 0.2 * m_shadow / (blur + 1);
            painter.setBrush(QColor(0, 0, 0, qRound(alpha * 255)));
            const QRectF layer = shadow.adjusted(-ring, -ring, ring, ring);
            painter.drawRoundedRect(layer, ring + spread, ring + spread);
        }
        painter.drawPixmap(body.topLeft(), m_picture);
    }

private:
    QPixmap m_picture;
    QSize m_size;
    double m_shadow = 0;
};

// The view's side of one key. The effect and both animations are children of `box`, so deleting
// the box deletes them, while the Cell itself is just bookkeeping that may go earlier.
struct ReorderableGrid::Cell {
    QString key;
    QWidget *box = nullptr;
    QGraphicsOpacityEffect *opacity = nullptr;
    QVariantAnimation *move = nullptr;
    QVariantAnimation *fade = nullptr;
    // Where the box stands or is sliding to; moveCell uses it to recognise a repeated request.
    QPoint target;
    bool placed = false;
    bool fading = false;
    double fadeValue = 1.0;
    // Set for the cell being dragged: it keeps its slot but is fully transparent.
    bool hole = false;

    void applyOpacity() const
    {
        // The hole wins over a running fade, so a cell lifted while fading in stays hidden.
        const double value = hole ? 0.0 : (fading ? fadeValue : 1.0);
        opacity->setOpacity(value);
        // An effect draws its widget through a picture of it: only while it shows something.
        opacity->setEnabled(value < 1.0);
    }
};

ReorderableGrid::ReorderableGrid(CellFactory factory, Layout layout, QWidget *parent)
    : QWidget(parent)
    , m_factory(std::move(factory))
    , m_layout(layout)
    , m_builder([this] { requestBuild(); })
{
    setAttribute(Qt::WA_TranslucentBackground);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Makes layouts ask heightForWidth(), since the number of rows times a width-dependent cell
    // height decides the height.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

ReorderableGrid::~ReorderableGrid()
{
    // The boxes go before this object's members, which their animations and watchers call on.
    for (const auto &cell : std::as_const(m_cells)) {
        cell->move->disconnect(this);
        cell->fade->disconnect(this);
        delete cell->box;
    }
    m_cells.clear();
}

void ReorderableGrid::setKeys(const QStringList &keys)
{
    m_builder.setChildren(keys);
    // The height depends on the number of keys, so the parent layout has to ask again.
    updateGeometry();
    // Builds at once instead of waiting for the queued build, so the new cells exist on return.
    build();
}

QStringList ReorderableGrid::keys() const
{
    QStringList keys = m_builder.keys();
    // The builder's keys() stay in the caller's order; sorting by updatedOrderId also shows the
    // swaps of a drag, finished or under way.
    std::stable_sort(keys.begin(), keys.end(), [this](const QString &a, const QString &b) {
        return m_builder.entity(a)->updatedOrderId < m_builder.entity(b)->updatedOrderId;
    });
    return keys;
}

QWidget *ReorderableGrid::cellWidget(const QString &key) const
{
    // Null for an unknown key and for a cell whose factory gave no widget.
    const auto cell = m_cells.value(key);
    if (!cell || !cell->box->layout() || cell->box->layout()->count() == 0)
        return nullptr;
    return cell->box->layout()->itemAt(0)->widget();
}

QWidget *ReorderableGrid::dragCopy() const
{
    return m_copy.data();
}

QSize ReorderableGrid::cellSize(int width) const
{
    const int columns = std::max(1, m_layout.columns);
    const int spacing = qRound(sd(m_layout.spacing));
    // With 3 columns, 10 pixels of spacing and a width of 370, a cell is (370 - 20) / 3 = 116
    // wide, and the 2 pixels left over stay free at the right. The lower bounds keep the size
    // non-empty in a very narrow grid, as an empty size would read as unmeasured.
    const int cellWidth = std::max(1, (width - spacing * (columns - 1)) / columns);
    return QSize(cellWidth, std::max(1, qRound(cellWidth * m_layout.cellAspect)));
}

QRect ReorderableGrid::slotRect(int position) const
{
    const int columns = std::max(1, m_layout.columns);
    const int spacing = qRound(sd(m_layout.spacing));
    const QSize size = cellSize(width());
    // Row by row from the left: with 3 columns position 4 is column 1 of row 1.
    return QRect(QPoint((position % columns) * (size.width() + spacing), (position / columns) * (size.height() + spacing)),
                 size);
}

int ReorderableGrid::heightForWidth(int width) const
{
    const int count = int(m_builder.keys().size());
    if (count == 0)
        return 0;
    const int columns = std::max(1, m_layout.columns);
    // Rounds up: 7 keys in 3 columns take (7 + 2) / 3 = 3 rows, with 2 gaps between them.
    const int rows = (count + columns - 1) / columns;
    return rows * cellSize(width).height() + (rows - 1) * qRound(sd(m_layout.spacing));
}

QSize ReorderableGrid::sizeHint() const
{
    const int width = qRound(sd(360));
    return QSize(width, heightForWidth(width));
}

void ReorderableGrid::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    build();
}

void ReorderableGrid::requestBuild()
{
    // Merges a burst of changes into one build. The call is queued because the builder asks from
    // inside its own loops, for example between two swaps, and must finish before its records are
    // read.
    if (m_buildPending)
        return;
    m_buildPending = true;
    QMetaObject::invokeMethod(this, &ReorderableGrid::build, Qt::QueuedConnection);
}

void ReorderableGrid::build()
{
    // Measuring requests builds of its own: they are this one.
    m_buildPending = true;
    bool snap = false;
    const QSize size = cellSize(width());
    if (size != m_measuredCellSize) {
        // The slots moved: measure them again, and put the cells there without a slide.
        if (m_measuredCellSize.isValid())
            m_builder.invalidateSlots();
        // Remembered so that builds at an unchanged cell size keep the cached slots and let cells
        // slide.
        m_measuredCellSize = size;
        snap = true;
    }

    // Iterates over a copy of the records, so the measurements below may replace the stored ones.
    for (const ReorderableEntity &entity : m_builder.layoutOrder()) {
        cellFor(entity.key);
        if (entity.size.isEmpty())
            m_builder.handleCreated(entity.key, QRectF(slotRect(entity.updatedOrderId)));
        else if (entity.isBuilding)
            m_builder.handleBuilding(entity.key, QRectF(slotRect(entity.updatedOrderId)));
    }

    // Cells whose key is gone are removed after the measuring, which touches current keys alone.
    const QStringList current = m_builder.keys();
    for (auto it = m_cells.begin(); it != m_cells.end();) {
        if (current.contains(it.key())) {
            ++it;
            continue;
        }
        // Otherwise the long press could fire for a cell that no longer exists.
        if (m_press && m_press->key == it.key())
            cancelPress();
        (*it)->move->disconnect(this);
        (*it)->fade->disconnect(this);
        (*it)->box->deleteLater();
        // The box lives on until the event loop deletes it, but the Cell may end here, hence the
        // animations were disconnected from the grid first.
        it = m_cells.erase(it);
    }

    const bool dragging = m_builder.isDragging();
    if (!dragging && m_copy) {
        // The dragged key left the caller's list: its copy goes, and nothing is reported.
        delete m_copy.data();
        m_press.reset();
    }
    const std::optional<ReorderableEntity> dragged = m_builder.draggedEntity();
    // Read afresh, since the first pass changed sizes and offsets.
    for (const ReorderableEntity &entity : m_builder.layoutOrder()) {
        Cell &cell = *m_cells.value(entity.key);
        cell.box->resize(slotRect(entity.updatedOrderId).size());
        cell.hole = dragged && dragged->key == entity.key;
        cell.applyOpacity();
        // After a resize the cell jumps to its slot. With target and position already equal,
        // place() then starts no slide for it.
        if (snap) {
            cell.move->stop();
            cell.target = slotRect(entity.updatedOrderId).topLeft();
            cell.box->move(cell.target);
        }
        place(cell, entity, dragging);
    }
    // Requests count again from here: settling a child below must be able to queue the next build.
    m_buildPending = false;

    // A child whose slide has nowhere to go has arrived already.
    if (!dragging) {
        for (const ReorderableEntity &entity : m_builder.layoutOrder()) {
            const Cell &cell = *m_cells.value(entity.key);
            const bool unsettled = entity.hasSwappedOrder || entity.originalOrderId != entity.updatedOrderId;
            // A running slide is settled by its finished signal instead. Stopping an animation
            // does not emit that signal, so a slide cut short by a snap is settled here.
            if (unsettled && cell.move->state() != QAbstractAnimation::Running)
                m_builder.handleMovingFinished(entity.key, QRectF(slotRect(entity.updatedOrderId)));
        }
    }
}

// Creates the cell on first use: box, factory widget, opacity effect and both animations. The
// reference stays valid while m_cells holds the key.
ReorderableGrid::Cell &ReorderableGrid::cellFor(const QString &key)
{
    if (const auto found = m_cells.value(key))
        return *found;
    auto cell = std::make_shared<Cell>();
    cell->key = key;
    cell->box = new QWidget(this);
    auto *fill = new QVBoxLayout(cell->box);
    fill->setContentsMargins(0, 0, 0, 0);
    if (QWidget *child = m_factory ? m_factory(key) : nullptr)
        fill->addWidget(child);
    cell->opacity = new QGraphicsOpacityEffect(cell->box);
    cell->box->setGraphicsEffect(cell->opacity);

    cell->move = new QVariantAnimation(cell->box);
    connect(cell->move, &QVariantAnimation::valueChanged, cell->box,
            [box = cell->box](const QVariant &value) { box->move(value.toPointF().toPoint()); });
    connect(cell->move, &QVariantAnimation::finished, this, [this, key] {
        // During a drag the children stay unsettled; handleDragEnd adopts all positions together.
        if (m_builder.isDragging())
            return;
        const std::optional<ReorderableEntity> entity = m_builder.entity(key);
        if (entity && (entity->hasSwappedOrder || entity->originalOrderId != entity->updatedOrderId))
            m_builder.handleMovingFinished(key, QRectF(slotRect(entity->updatedOrderId)));
    });

    cell->fade = new QVariantAnimation(cell->box);
    cell->fade->setStartValue(0.0);
    cell->fade->setEndValue(1.0);
    cell->fade->setDuration(fadeInMs);
    // Weak, so that the fade's connections do not keep a cell alive after build() has dropped it.
    std::weak_ptr<Cell> weak = cell;
    connect(cell->fade, &QVariantAnimation::valueChanged, this, [weak](const QVariant &value) {
        if (const auto cell = weak.lock()) {
            cell->fadeValue = value.toDouble();
            cell->applyOpacity();
        }
    });
    connect(cell->fade, &QVariantAnimation::finished, this, [this, weak, key] {
        if (const auto cell = weak.lock()) {
            cell->fading = false;
            cell->applyOpacity();
        }
        m_builder.handleOpacityFinished(key);
    });

    // Comes after the factory widget was added, so its whole widget tree is covered.
    watch(cell->box, key);
    m_cells.insert(key, cell);
    return *cell;
}

// An event filter sees just the events of the object it is installed on, so each descendant needs
// its own. Widgets added later are picked up through ChildAdded.
void ReorderableGrid::watch(QWidget *widget, const QString &key)
{
    widget->installEventFilter(this);
    m_watched.insert(widget, key);
    // Drops the entry with the widget, so a new object at the same address is not taken for a
    // watched one.
    connect(widget, &QObject::destroyed, this, [this](QObject *gone) { m_watched.remove(gone); });
    for (QWidget *child : widget->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
        watch(child, key);
}

void ReorderableGrid::place(Cell &cell, const ReorderableEntity &entity, bool dragging)
{
    const QPoint target = slotRect(entity.updatedOrderId).topLeft();
    // The first placement puts the box straight at its slot; just a new child fades in there.
    if (!cell.placed) {
        cell.placed = true;
        cell.target = target;
        cell.box->move(target);
        cell.box->show();
        if (entity.isNew)
            fadeIn(cell);
        return;
    }
    if (cell.hole) {
        // Nothing shows at the hole; the cell waits at its new slot for the drop.
        cell.move->stop();
        cell.target = target;
        cell.box->move(target);
        return;
    }
    // Children making way during a drag move with an eased curve; any other reorder slides
    // linearly.
    moveCell(cell, target, dragging ? dragShiftMs : slideMs, dragging);
}

void ReorderableGrid::moveCell(Cell &cell, QPoint target, int durationMs, bool easeInOut)
{
    const bool running = cell.move->state() == QAbstractAnimation::Running;
    // Builds can repeat while a slide runs; restarting it each time for the same target would drag
    // it out.
    if (cell.target == target && (running || cell.box->pos() == target))
        return;
    cell.target = target;
    cell.move->stop();
    if (cell.box->pos() == target)
        return;
    // Starts from where the box is now, so a slide redirected midway goes on without a jump.
    cell.move->setStartValue(QPointF(cell.box->pos()));
    cell.move->setEndValue(QPointF(target));
    cell.move->setDuration(durationMs);
    cell.move->setEasingCurve(easeInOut ? QEasingCurve::InOutCubic : QEasingCurve::Linear);
    cell.move->start();
}

void ReorderableGrid::fadeIn(Cell &cell)
{
    if (cell.fading)
        return;
    cell.fading = true;
    cell.fadeValue = 0.0;
    // Applied before the animation starts, so the box does not flash at full opacity.
    cell.applyOpacity();
    cell.fade->start();
}

bool ReorderableGrid::eventFilter(QObject *watched, QEvent *event)
{
    const auto found = m_watched.constFind(watched);
    if (found == m_watched.constEnd())
        return QWidget::eventFilter(watched, event);
    // A copy, because watch() and other steps below can change m_watched and invalidate the
    // iterator.
    const QString key = *found;
    switch (event->type()) {
    case QEvent::ChildAdded: {
        auto *child = qobject_cast<QWidget *>(static_cast<QChildEvent *>(event)->child());
        if (child && !m_watched.contains(child))
            watch(child, key);
        break;
    }
    case QEvent::MouseButtonPress: {
        auto *mouse = static_cast<QMouseEvent *>(event);
        // Other buttons start nothing, and a further press during a drag leaves that drag alone.
        if (mouse->button() != Qt::LeftButton || isDragging())
            break;
        // A press its widget ignores travels on to the parent and comes through here again; the
        // earlier press and its timer give way to the newer one.
        cancelPress();
        const QPoint global = mouse->globalPosition().toPoint();
        const auto cell = m_cells.value(key);
        if (!cell)
            break;
        // The grab point is kept in the box's coordinates, so the copy later hangs from the
        // pointer at the spot that was pressed.
        m_press = Press{key, global, cell->box->mapFromGlobal(global), qobject_cast<QWidget *>(watched)};
        m_longPress = TimerService::instance().start(longPressMs, false, [this] { startDrag(); });
        break;
    }
    case QEvent::MouseMove: {
        const QPoint global = static_cast<QMouseEvent *>(event)->globalPosition().toPoint();
        if (isDragging()) {
            followPointer(global);
            // Swallowed, so the control under the pointer does not react to the drag.
            return true;
        }
        // Moving farther than the platform's drag distance before the long press fires means the
        // user is not holding still, so no drag starts. The event still goes on to the widget.
        if (m_press && (global - m_press->globalStart).manhattanLength() > QApplication::startDragDistance())
            cancelPress();
        break;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
            break;
        if (isDragging()) {
            endDrag();
            // Swallowed as well, so dropping a cell does not also click its control.
            return true;
        }
        cancelPress();
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Stops a waiting long press. During a drag m_press stays, because followPointer needs its grab
// point.
void ReorderableGrid::cancelPress()
{
    m_longPress.reset();
    if (!isDragging())
        m_press.reset();
}

void ReorderableGrid::startDrag()
{
    // Called by this timer: it goes once its callback has returned.
    if (m_longPress)
        m_longPress.release()->deleteLater();
    // The press may have been withdrawn, and the checks below do the same for its cell and record;
    // in each case no drag starts.
    if (!m_press)
        return;
    const auto cell = m_cells.value(m_press->key);
    const std::optional<ReorderableEntity> entity = m_builder.entity(m_press->key);
    if (!cell || !entity)
        return;
    // The pressed control never sees its release: it must not stay pressed, nor tap on it.
    if (QWidget *pressed = m_press->pressed) {
        if (auto *button = qobject_cast<QAbstractButton *>(pressed))
            button->setDown(false);
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(pressed, &leave);
    }
    // Drawn without the window's background, so rounded cells keep their corners clear.
    QPixmap picture(cell->box->size() * devicePixelRatioF());
    // The pixmap is allocated in device pixels; the ratio makes it draw at the cell's logical size
    // and stay sharp on high-density screens.
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture.fill(Qt::transparent);
    cell->box->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    // Follows the rendering, because the build this requests turns the cell into the invisible
    // hole.
    m_builder.handleDragStarted(m_press->key);
    auto *copy = new ReorderableDragCopy(picture, entity->size.toSize(), this);
    m_copy = copy;
    copy->show();
    copy->raise();
    // Uses the original press point, so the copy first appears exactly over its cell.
    followPointer(m_press->globalStart);
}

void ReorderableGrid::followPointer(QPoint global)
{
    const QPoint local = mapFromGlobal(global);
    if (m_copy && m_press)
        m_copy->moveChildTo(local - m_press->grabPoint);
    // The pointer decides the collision, not the outline of the copy.
    m_builder.checkForCollisions(QPointF(local));
}

void ReorderableGrid::endDrag()
{
    // Comes first, so the build below finds no drag and shows the dropped cell again at its new
    // slot.
    const QList<OrderUpdateEntity> updates = m_builder.handleDragEnd();
    delete m_copy.data();
    m_press.reset();
    // Runs before the signal, so a receiver that calls setKeys() meets a grid whose drag is
    // completely over.
    build();
    if (!updates.isEmpty())
        emit orderChanged(updates);
}

#include "moc_reorderable_grid.cpp"
