/*
 * Paints the value with its arrow and opens the menu. A tap reaches openMenu, which sizes a
 * DropdownOverlay and gives it two callbacks: one passes the chosen text to onChanged, the other
 * turns the arrow back once the menu has shrunk shut. After construction m_value changes through
 * setValue alone, so the button shows the old text until the caller answers a choice.
 */
#include "ui/controls/dropdown_btn.h"

#include "platform/screen_adapter2.h"
#include "ui/controls/dropdown_overlay.h"
#include "ui/controls/valid_hit.h"
#include "ui/text_styles.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

namespace {

using DesignPixels::d;

// A keyboard arrow: a chevron pointing down or up.
void drawChevron(QPainter &painter, const QRectF &box, bool down)
{
    QPen pen(Qt::white, qMax(1.5, box.width() / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF centre = box.center();
    const double half = box.width() * 0.25;
    // Widget y grows downward, so with a lift of 1 the middle point lies lowest and the chevron
    // points down; -1 mirrors it.
    const double lift = down ? 1 : -1;
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-half, -lift * half / 2));
    chevron.lineTo(centre + QPointF(0, lift * half / 2));
    chevron.lineTo(centre + QPointF(half, -lift * half / 2));
    painter.drawPath(chevron);
}

} // namespace

DropdownBtn::DropdownBtn(QStringList items, double width, double height, double menuMaxHeight,
                         std::function<void(const QString &)> onChanged, QString value, QWidget *parent)
    : QWidget(parent)
    , m_items(std::move(items))
    , m_menuMaxHeight(menuMaxHeight)
    , m_onChanged(std::move(onChanged))
    , m_value(std::move(value))
{
    setFixedSize(d(width), d(height));
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    setFont(Font_Regular_400(Qt::white, 16).font);
}

DropdownBtn::~DropdownBtn()
{
    // The menu is a child of the window, not of the button, so it would stay behind; deleting it
    // here runs no onClosed.
    delete m_menu.data();
}

DropdownOverlay *DropdownBtn::menu() const
{
    return m_menu.data();
}

QSize DropdownBtn::sizeHint() const
{
    return size();
}

void DropdownBtn::setValue(const QString &value)
{
    // onChanged is not called here, so the caller can set the value from inside that callback
    // without a loop.
    m_value = value;
    update();
}

void DropdownBtn::setItems(QStringList items)
{
    m_items = std::move(items);
}

void DropdownBtn::openMenu()
{
    if (m_menu || !window())
        return;
    DropdownOverlay::Look look;
    look.rowHeight = d(entryHeight);
    const int rowHeight = look.rowHeight;
    // The cap holds at least the whole rows it was meant for: rounded apart, a cap of two rows
    // came out a pixel short of two rounded rows, and a list of two scrolled.
    const int wholeRows = int(m_menuMaxHeight / entryHeight + 1e-9);
    // If a 40 unit row of 33.5 pixels rounds to 34, a cap of 80 units gives 67 while two rows need
    // 68.
    const int maxHeight = qMax(d(m_menuMaxHeight), wholeRows * rowHeight);
    // Short menus take the height of their rows and longer ones scroll at the cap; no entries give
    // 0, which keeps the overlay's box hidden.
    look.boxHeight = [rowHeight, maxHeight](int rows) { return qMin(rows * rowHeight, maxHeight); };
    look.cornerRadius = sd(4);
    look.shadowBlur = 8;
    look.font = Font_Regular_400(Qt::white, 16).font;
    look.coverAnchor = false;
    look.durationMs = 300;
    // The menu shows during the second quarter of its transition.
    look.curve = QEasingCurve(QEasingCurve::BezierSpline);
    // Over 300 ms the menu stays shut until 75 ms, grows until 150 ms and then stays full; closing
    // plays this backward.
    look.curve.addCubicBezierSegment(QPointF(0.25, 0), QPointF(0.25, 0), QPointF(0.25, 0));
    look.curve.addCubicBezierSegment(QPointF(0.3, 0.4), QPointF(0.45, 1), QPointF(0.5, 1));
    look.curve.addCubicBezierSegment(QPointF(0.7, 1), QPointF(0.9, 1), QPointF(1, 1));
    QPointer<DropdownBtn> self(this);
    m_menu = new DropdownOverlay(
        this, m_items, -1, std::move(look),
        [self](const QString &chosen) {
            if (self) {
                self->update();
                if (self->m_onChanged)
                    self->m_onChanged(chosen);
            }
        },
        [self] {
            if (self) {
                self->m_arrowDown = true;
                self->update();
            }
        });
    m_arrowDown = false;
    update();
}

void DropdownBtn::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Inner margins: 13 left, 6 top, 14 right, 8 bottom, within a button of at most 140 x 42.
    const QRect area = rect();
    const QRect inner = area.adjusted(d(13), d(6), -d(14), -d(8));
    const int arrow = d(24);
    painter.setFont(font());
    painter.setPen(Qt::white);
    const QRect textArea = inner.adjusted(0, 0, -arrow, 0);
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(m_value, Qt::ElideRight, textArea.width()));
    // QRect's right() is one pixel short of the true edge, hence the + 1: at one pixel per unit a
    // button 140 wide has its inner edge at 126, so the arrow box starts at 102, just where the
    // text area ends.
    drawChevron(painter, QRectF(inner.right() + 1 - arrow, inner.center().y() + 1 - arrow / 2.0, arrow, arrow), m_arrowDown);
}

void DropdownBtn::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        ValidHit::run([this] { openMenu(); });
}

#include "moc_dropdown_btn.cpp"
