/*
 * Paints the field and opens its list. The controller's text is the source of the choice:
 * paintEvent reads it afresh, showOverlay builds the entries from it, and a chosen row is written
 * back to it. The controller's changed signal leads to a repaint and to reportChange, so a change
 * made by other code takes the same path as a tap. The static helpers decide entries, highlight
 * and height without any widget state.
 */
#include "ui/controls/custom_dropdown.h"

#include "core/text_controller.h"
#include "platform/font_families.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/dropdown_overlay.h"
#include "ui/controls/valid_hit.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

DropdownTextStyle DropdownTextStyle::over(const DropdownTextStyle &base) const
{
    // Each value falls back on its own: a size of 14 over {grey, 16, 400} gives {grey, 14, 400}.
    // One unset in both stays unset, and font() then fills in size or weight.
    return {colour ? colour : base.colour, size ? size : base.size, weight ? weight : base.weight};
}

QFont DropdownTextStyle::font() const
{
    QFont font(QString::fromLatin1(FontFamilies::regular));
    font.setPixelSize(qMax(1, qRound(sd(size.value_or(16)))));
    font.setWeight(QFont::Weight(weight.value_or(400)));
    return font;
}

namespace {

using DesignPixels::d;

const DropdownTextStyle defaultHint{QColor::fromRgba(0xFFA7A7A7), 16, 400};
const DropdownTextStyle defaultSelected{Qt::white, 16, 500};
const DropdownTextStyle defaultListItem{Qt::white, 16, std::nullopt};

// The rounded downward arrow at the field's end.
void drawArrow(QPainter &painter, const QRectF &box)
{
    QPen pen(Qt::white, box.width() / 10.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    const QPointF centre = box.center();
    const double half = box.width() * 0.22;
    QPainterPath chevron;
    chevron.moveTo(centre + QPointF(-half, -half / 2));
    chevron.lineTo(centre + QPointF(0, half / 2));
    chevron.lineTo(centre + QPointF(half, -half / 2));
    painter.drawPath(chevron);
}

} // namespace

CustomDropdown::CustomDropdown(CustomDropdownOptions options, QWidget *parent)
    : QWidget(parent)
    , m_options(std::move(options))
    , m_controller(m_options.controller)
{
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_TranslucentBackground);
    if (m_controller) {
        connect(m_controller, &TextController::changed, this, [this](const QString &text) {
            update();
            reportChange(text);
        });
        // The text at creation counts as seen, so the first choice after it is reported too.
        m_recorded = m_controller->text();
    }
}

CustomDropdown::~CustomDropdown()
{
    // An open list goes with its field: nothing is left behind in the floating layer.
    delete m_overlay.data();
}

DropdownOverlay *CustomDropdown::overlay() const
{
    return m_overlay.data();
}

QStringList CustomDropdown::shownItems(const QStringList &items, const QString &headerText, bool excludeSelected)
{
    // Every entry equal to the choice is dropped, duplicates too: A, B, C with B chosen shows A
    // and C, while A, A with A chosen shows nothing. A single entry stays, so a list of one does
    // not open empty.
    if (!excludeSelected || items.size() <= 1 || headerText.isEmpty())
        return items;
    QStringList shown;
    for (const QString &item : items) {
        if (item != headerText)
            shown.append(item);
    }
    return shown;
}

int CustomDropdown::highlightedRow(const QStringList &items, const QStringList &shown, const QString &headerText,
                                   bool excludeSelected)
{
    const bool choiceLeftOut = excludeSelected && items.size() > 1;
    // The row counts within shown, so shown has to come from shownItems with the same arguments. A
    // text that is not an entry gives -1 as well.
    return choiceLeftOut ? -1 : int(shown.indexOf(headerText));
}

int CustomDropdown::listHeight(int rows)
{
    if (rows == 0)
        return d(emptyListHeight);
    // The row is rounded before it is multiplied, as the overlay's rows are: at 33.4 pixels a row
    // drawn 33 high, four make 132, not 134.
    return rows > maxRowsUnscrolled ? d(scrollingListHeight) : rows * d(rowHeight);
}

QSize CustomDropdown::sizeHint() const
{
    return {d(200), d(44)};
}

void CustomDropdown::reportChange(const QString &text)
{
    if (!m_options.onChanged)
        return;
    // Clearing the text is recorded but not reported, so the sequence A, empty, A reports the
    // second A.
    const bool report = m_recorded && text != *m_recorded && !text.isEmpty();
    // Recorded before the callback runs, so a callback that sets the text again is compared with
    // the new text.
    m_recorded = text;
    if (report)
        m_options.onChanged(text);
}

void CustomDropdown::showOverlay()
{
    // m_overlay stays set while a closed list is still shrinking and turns null once the overlay
    // is deleted, so the field has one list at a time.
    if (m_overlay || !window())
        return;
    TextController *controller = m_controller;
    const QString headerText = controller ? controller->text() : QString();
    const QStringList shown = shownItems(m_options.items, headerText, m_options.excludeSelected);
    DropdownOverlay::Look look;
    look.rowHeight = d(rowHeight);
    look.boxHeight = &CustomDropdown::listHeight;
    look.font = m_options.listItemStyle.over(defaultListItem).font();
    look.textColour = m_options.listItemStyle.over(defaultListItem).colour.value_or(Qt::white);
    look.coverAnchor = true;
    // Linear to ease-out.
    look.curve = QEasingCurve(QEasingCurve::BezierSpline);
    look.curve.addCubicBezierSegment(QPointF(0.35, 0.91), QPointF(0.33, 0.97), QPointF(1, 1));
    QPointer<TextController> target(controller);
    m_overlay = new DropdownOverlay(
        this, shown, highlightedRow(m_options.items, shown, headerText, m_options.excludeSelected), std::move(look),
        [target, headerText](const QString &chosen) {
            if (target && chosen != headerText)
                target->setText(chosen);
        },
        {});
}

void CustomDropdown::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), sd(m_options.borderRadius), sd(m_options.borderRadius));
    painter.fillPath(shape, QColor::fromRgba(fillColour));

    const QString text = m_controller ? m_controller->text() : QString();
    const bool hint = text.isEmpty();
    const DropdownTextStyle style = hint ? m_options.hintStyle.over(defaultHint) : m_options.selectedStyle.over(defaultSelected);
    const int arrowSize = d(20);
    const int padding = d(12);
    // For a field 200 wide at one pixel per unit, the text runs from 12 to 164 and the arrow box
    // from 168 to 188.
    const QRect textArea = rect().adjusted(padding, 0, -(padding + arrowSize + d(4)), 0);
    painter.setFont(style.font());
    painter.setPen(style.colour.value_or(Qt::white));
    painter.drawText(textArea, Qt::AlignVCenter | Qt::AlignLeft,
                     painter.fontMetrics().elidedText(hint ? m_options.hintText : text, Qt::ElideRight, textArea.width()));
    drawArrow(painter, QRectF(width() - padding - arrowSize, (height() - arrowSize) / 2.0, arrowSize, arrowSize));
}

void CustomDropdown::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // dragging off the field cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        ValidHit::run([this] { showOverlay(); });
}

#include "moc_custom_dropdown.cpp"
