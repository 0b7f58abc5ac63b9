/*
 * Demonstrates the reorderable grid together with the caller's half of its contract. The list of
 * keys lives outside the grid: a drag reports index moves, the handler applies them to the list,
 * and the list is then given back through setKeys. The buttons follow the same path, changing the
 * list first and then passing it on. The list is held by shared pointer in the callbacks, because
 * they run long after the builder has returned.
 */
#include "app/gallery/gallery_page.h"
#include "app/gallery/gallery_sections.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/pill_button.h"
#include "ui/dialogs/dialog_box.h"
#include "ui/lists/reorderable_grid.h"
#include "ui/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace {

// A stand-in for a result picture: a rounded tile in a colour of its own, with its name.
class SampleTile : public QWidget {
public:
    explicit SampleTile(QString name)
        : m_name(std::move(name))
    {
        // Leaves the corners outside the rounded rectangle transparent, so what lies behind the
        // tile shows there.
        setAttribute(Qt::WA_TranslucentBackground);
        setCursor(Qt::OpenHandCursor);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The colour depends on the name alone, so a tile keeps it when it moves or is created
        // again. The remainder is taken while the hash is still unsigned, which keeps the hue
        // within 0 to 359.
        const int hue = int(qHash(m_name) % 360);
        QLinearGradient fill(QPointF(0, 0), QPointF(width(), height()));
        fill.setColorAt(0, QColor::fromHsv(hue, 120, 210));
        // Wraps around the colour circle, since fromHsv accepts hues up to 359: a hue of 350 plus
        // 40 is 390, which becomes 30.
        fill.setColorAt(1, QColor::fromHsv((hue + 40) % 360, 170, 120));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()), 8, 8);
        // The pen was switched off to draw the tile without an outline, and text is drawn with the
        // pen, so it has to be set again.
        painter.setPen(Qt::white);
        painter.setFont(Font_Medium_500(Qt::white, 22).font);
        painter.drawText(rect(), Qt::AlignCenter, m_name);
    }

private:
    QString m_name;
};

// The caller's side of the grid: its own list, reordered as each drag reports.
struct SampleList {
    QStringList keys;
    int next = 1;

    // Makes a new key but does not put it in `keys`; the caller decides where it goes. The counter
    // never goes back, so a removed key is not reused: after the first eight, the next is "#9"
    // whatever has been removed.
    QString add()
    {
        return QStringLiteral("#%1").arg(next++);
    }
};

} // namespace

GallerySection galleryReorderable()
{
    return {QStringLiteral("Reorderable grid"), [](const GalleryContext &) -> QWidget * {
                auto *page = new GalleryPage;
                auto list = std::make_shared<SampleList>();
                for (int i = 0; i < 8; ++i)
                    list->keys.append(list->add());

                auto *panel = new QWidget;
                panel->setFixedWidth(560);
                auto *column = new QVBoxLayout(panel);
                column->setContentsMargins(0, 0, 0, 0);
                column->setSpacing(14);
                // The grid is given a factory and creates its tiles from keys, so the code here
                // deals in keys and never in tile widgets.
                auto *grid = new ReorderableGrid([](const QString &key) { return new SampleTile(key); },
                                                 {4, 10, 1.0});
                grid->setKeys(list->keys);
                QLabel *report = DialogBox::label(QStringLiteral("Hold a tile for half a second, then drag it."),
                                                  Font_Regular_400(QColor::fromRgba(0xFFB0B0B0), 13), false);
                // The callbacks below are stored in other widgets, so they hold a pointer that
                // turns null if the grid is destroyed first.
                QPointer<ReorderableGrid> target(grid);
                // With `report` as the context object, the connection ends when the label is
                // destroyed, so the handler can use its plain pointer.
                QObject::connect(grid, &ReorderableGrid::orderChanged, report,
                                 [list, report, target](const QList<OrderUpdateEntity> &updates) {
                                     // Moves are applied in the order given, each to the list as
                                     // the one before left it. A move from 0 to 2 turns "#1 #2 #3
                                     // #4" into "#2 #3 #1 #4".
                                     for (const OrderUpdateEntity &update : updates)
                                         list->keys.move(update.originalOrderId, update.updatedOrderId);
                                     // Quotes the indexes of the first update alone, followed by
                                     // the whole new order; first() requires that the list of
                                     // updates is not empty.
                                     report->setText(QStringLiteral("orderChanged (%1 → %2): %3")
                                                         .arg(updates.first().originalOrderId)
                                                         .arg(updates.first().updatedOrderId)
                                                         .arg(list->keys.join(QStringLiteral(" "))));
                                     // Gives the grid the order now held by the list, so the two
                                     // agree before the next drag reports indexes.
                                     if (target)
                                         target->setKeys(list->keys);
                                 });

                const TextStyle buttonText = Font_Semibold_600(13);
                auto *buttons = new QHBoxLayout;
                buttons->setSpacing(10);
                buttons->addWidget(ButtonWidgets::CommonButton(
                    QStringLiteral("Insert at the head"), {ButtonWidgets::plainGrey}, {}, 34,
                    [list, target] {
                        list->keys.prepend(list->add());
                        if (target)
                            target->setKeys(list->keys);
                    },
                    buttonText, 150));
                buttons->addWidget(ButtonWidgets::CommonButton(
                    QStringLiteral("Remove the second"), {ButtonWidgets::plainGrey}, {}, 34,
                    [list, target] {
                        // With one key or none there is no second to remove; the list is then
                        // passed on unchanged.
                        if (list->keys.size() > 1)
                            list->keys.removeAt(1);
                        if (target)
                            target->setKeys(list->keys);
                    },
                    buttonText, 150));
                buttons->addWidget(ButtonWidgets::CommonButton(
                    QStringLiteral("Reverse the list"), {ButtonWidgets::plainGrey}, {}, 34,
                    [list, target] {
                        // Reverses in place. Non-const begin() detaches the list from any copy
                        // sharing its data, so keys handed out earlier are not altered.
                        std::reverse(list->keys.begin(), list->keys.end());
                        if (target)
                            target->setKeys(list->keys);
                    },
                    buttonText, 150));
                buttons->addStretch();
                column->addLayout(buttons);
                column->addWidget(grid);
                column->addWidget(report);
                page->addBlock(QStringLiteral("ReorderableGrid: four columns; new tiles fade in, moved tiles slide, "
                                              "a long press lifts a tile"),
                               panel);
                return page;
            }};
}
