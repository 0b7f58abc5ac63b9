#pragma once

#include "ui/lists/reorderable_builder.h"

#include <QHash>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class TimerHandle;
class ReorderableDragCopy;
class QGraphicsOpacityEffect;
class QVariantAnimation;

// How a ReorderableGrid lays its cells out; lengths in design units.
struct ReorderableGridLayout {
    int columns = 2;
    double spacing = 10;
    // A cell's height over its width.
    double cellAspect = 1.0;
};

// A grid of keyed cells that the user reorders with a long press and a drag. The caller keeps its
// own list: it hands the keys in its order (setKeys) and a factory that makes the widget of a key;
// when a drag ends at a new place, orderChanged reports it once, and the caller reorders its data
// and hands the new key list back (the grid already shows the new order either way).
//
// The drag is followed by hand from the mouse events of the pressed cell (no drag-and-drop loop):
// a press held for longPressMs lifts a copy of the cell under the pointer, leaving a hole; the
// other cells slide aside while the copy passes over them. New cells fade in; cells moved by a new
// key list slide to their place. The grid lays its cells out itself, columns of equal width and
// cells of a fixed aspect; it does not scroll and belongs inside a scroll area when it can be long.
class ReorderableGrid : public QWidget {
    Q_OBJECT
public:
    using CellFactory = std::function<QWidget *(const QString &key)>;

    using Layout = ReorderableGridLayout;

    static constexpr int longPressMs = 500;
    static constexpr int fadeInMs = 500;
    static constexpr int dragShiftMs = 300;
    static constexpr int slideMs = 200;
    static constexpr int liftShadowMs = 250;

    explicit ReorderableGrid(CellFactory factory, Layout layout = {}, QWidget *parent = nullptr);
    ~ReorderableGrid() override;

    void setKeys(const QStringList &keys);
    // The keys in the order the grid shows them.
    QStringList keys() const;
    // The caller's widget of a key; null for an unknown key.
    QWidget *cellWidget(const QString &key) const;
    // The rectangle of a position, in the grid's coordinates.
    QRect slotRect(int position) const;
    bool isDragging() const { return m_builder.isDragging(); }
    // The lifted copy while a drag lasts.
    QWidget *dragCopy() const;
    const ReorderableBuilder &builder() const { return m_builder; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // Once per drag that ended at a new place: the dragged cell's position before and after.
    void orderChanged(const QList<OrderUpdateEntity> &updates);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    struct Cell;
    struct Press {
        QString key;
        QPoint globalStart;
        QPoint grabPoint;
        QPointer<QWidget> pressed;
    };

    void requestBuild();
    void build();
    Cell &cellFor(const QString &key);
    void watch(QWidget *widget, const QString &key);
    void place(Cell &cell, const ReorderableEntity &entity, bool dragging);
    void moveCell(Cell &cell, QPoint target, int durationMs, bool easeInOut);
    void fadeIn(Cell &cell);
    void startDrag();
    void followPointer(QPoint global);
    void endDrag();
    void cancelPress();
    QSize cellSize(int width) const;

    CellFactory m_factory;
    Layout m_layout;
    ReorderableBuilder m_builder;
    QHash<QString, std::shared_ptr<Cell>> m_cells;
    QHash<QObject *, QString> m_watched;
    bool m_buildPending = false;
    QSize m_measuredCellSize;
    std::optional<Press> m_press;
    std::unique_ptr<TimerHandle> m_longPress;
    QPointer<ReorderableDragCopy> m_copy;
};
