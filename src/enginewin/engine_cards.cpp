/*
 * Paints and runs two tappable widgets, a picture button and an engine card. Both handle a tap
 * alike: the press is accepted, and a left-button release inside the widget runs the stored action
 * through ValidHit. The button can change its picture, text and busy state later, while a card is
 * built whole from one entry and has no setters, so a changed entry needs a new card. After
 * construction only the card's label texts change, cut again at each resize.
 */
#include "enginewin/engine_cards.h"

#include "core/i18n.h"
#include "engine/ai_engine_item_entity.h"
#include "engine/ai_engine_kind.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/icon_tap.h"
#include "ui/controls/valid_hit.h"
#include "ui/loading/hexagon_dots_view.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/picture_icon.h"
#include "ui/text_styles.h"
#include "winkit/kit_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

using DesignPixels::d;

} // namespace

PictureButton::PictureButton(QPixmap background, QString text, QColor textColour, bool bold,
                             std::function<void()> onTap, QWidget *parent)
    : QWidget(parent)
    , m_background(std::move(background))
    , m_text(std::move(text))
    , m_colour(textColour)
    , m_bold(bold)
    , m_onTap(std::move(onTap))
    , m_dots(new HexagonDotsView(Qt::white, sd(18), this))
{
    // The animation exists from the start and is only shown or hidden, so setBusy() never creates
    // or deletes a widget.
    m_dots->hide();
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_dots, 0, Qt::AlignCenter);
    setCursor(Qt::PointingHandCursor);
}

void PictureButton::setLook(QPixmap background, const QString &text, QColor textColour)
{
    m_background = std::move(background);
    m_text = text;
    m_colour = textColour;
    update();
}

// The flag does more than show the dots: paintEvent() leaves the text out and mouseReleaseEvent()
// drops the tap. A button that becomes busy between press and release therefore ignores that
// release too.
void PictureButton::setBusy(bool busy)
{
    m_busy = busy;
    m_dots->setVisible(busy);
    setCursor(busy ? Qt::ArrowCursor : Qt::PointingHandCursor);
    update();
}

void PictureButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The picture is stretched to the widget's size, whatever its own, hence the smooth transform
    // above.
    painter.drawPixmap(rect(), m_background);
    if (m_busy)
        return;
    const TextStyle style = m_bold ? Font_Medium_500(m_colour, 14) : Font_Regular_400(m_colour, 14);
    painter.setFont(style.font);
    painter.setPen(style.color);
    painter.drawText(rect(), Qt::AlignCenter, m_text);
}

void PictureButton::mousePressEvent(QMouseEvent *event)
{
    // Taken, so that the release comes here too.
    event->accept();
}

void PictureButton::mouseReleaseEvent(QMouseEvent *event)
{
    // Qt sends the release to the widget that took the press, even when the pointer has left it;
    // the rect test lets the user cancel by moving away.
    if (m_busy || !m_onTap || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    ValidHit::run(m_onTap);
}

EngineCard::EngineCard(const AIEngineItemEntity &entry, const QString &name, std::shared_ptr<I18N> texts,
                       std::optional<AIConnState> connection, Actions actions, QWidget *parent)
    : QWidget(parent)
    , m_current(entry.curUse)
    , m_choose(std::move(actions.choose))
{
    const bool server = entry.engine == AIEngineKindExtension::name(AIEngineKind::server);
    setObjectName(QStringLiteral("engineCard"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(d(72));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(d(14), d(10), d(12), d(10));
    row->setSpacing(d(10));
    const QSize iconSize(d(32), d(32));
    row->addWidget(new PictureIcon(packagedPicture(texts->imgFile(server ? LangImgKey::ic_server : LangImgKey::ic_sd)), iconSize));

    auto *column = new QVBoxLayout;
    column->setSpacing(d(4));
    m_name = KitLabels::label(name, Font_Semibold_600(15));
    m_name->setObjectName(QStringLiteral("engineName"));
    // A label's own minimum is the width of its text. The explicit minimum of 1 lets the layout
    // make it narrower, and elide() then cuts the text to fit.
    m_name->setMinimumWidth(1);
    // The whole name is kept here, because elide() replaces the label's text with a cut one;
    // nameText() reads this property.
    m_name->setProperty("fullText", name);
    // Together with the stretch after the labels this centres one or two lines vertically.
    column->addStretch(1);
    column->addWidget(m_name);
    // A server entry shows no host: m_host stays null, and elide() skips it.
    if (!server) {
        const QString host = entry.connectionHost();
        m_host = KitLabels::label(host, Font_Regular_400(QColor(0xFF9E9E9E), 12));
        m_host->setObjectName(QStringLiteral("engineHost"));
        m_host->setMinimumWidth(1);
        m_host->setProperty("fullText", host);
        column->addWidget(m_host);
    }
    column->addStretch(1);
    row->addLayout(column, 1);

    // The caller may pass a connection for every card, so the entry's own curUse decides as well.
    if (connection && entry.curUse) {
        m_indicator = new AIConnStateView(*connection, texts);
        m_indicator->setObjectName(QStringLiteral("connIndicator"));
        row->addWidget(m_indicator);
    }
    if (actions.edit) {
        auto *icon = new PictureIcon(packagedPicture(texts->imgFile(LangImgKey::ic_edit)), QSize(d(16), d(16)));
        // The box is larger than the picture of 16, which gives the tap more room.
        icon->setFixedSize(d(28), d(28));
        m_edit = new IconTap(std::move(actions.edit), icon);
        m_edit->setObjectName(QStringLiteral("editIcon"));
        row->addWidget(m_edit);
    }
}

QString EngineCard::nameText() const
{
    return m_name->property("fullText").toString();
}

// Draws the frame as two fills: the whole rounded shape first, then a smaller one in the card
// colour that leaves only the rim visible. On a card not in use both have the same colour, so no
// frame shows.
void EngineCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double radius = sd(10);
    // The lower limit keeps the frame visible at small scales: if sd(2) gives 1, it is still 1.5
    // wide.
    const double frame = std::max(1.5, sd(2));
    QPainterPath outer;
    outer.addRoundedRect(QRectF(rect()), radius, radius);
    if (m_current) {
        QLinearGradient accent(rect().topLeft(), rect().topRight());
        accent.setColorAt(0, ButtonWidgets::activeStart);
        accent.setColorAt(1, ButtonWidgets::activeEnd);
        painter.fillPath(outer, accent);
    } else {
        painter.fillPath(outer, QColor::fromRgba(cardColour));
    }
    QPainterPath inner;
    // The inner radius is smaller by the frame's width, so the rim is equally thick round the
    // corners: radius 10 and frame 2 give 8.
    inner.addRoundedRect(QRectF(rect()).adjusted(frame, frame, -frame, -frame), radius - frame, radius - frame);
    painter.fillPath(inner, QColor::fromRgba(cardColour));
}

void EngineCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Qt lets the layout handle the resize before this handler runs, so the labels already have
    // their new widths.
    elide();
}

void EngineCard::elide()
{
    for (QLabel *label : {m_name, m_host}) {
        if (!label)
            continue;
        // Cutting starts from the full text each time, so a card that grows gets its letters back.
        const QString full = label->property("fullText").toString();
        label->setText(label->fontMetrics().elidedText(full, Qt::ElideRight, std::max(1, label->width())));
    }
}

void EngineCard::mousePressEvent(QMouseEvent *event)
{
    // An ignored press would go on to the parent, and the release with it.
    event->accept();
}

void EngineCard::mouseReleaseEvent(QMouseEvent *event)
{
    // A card without a choose action takes the press but does nothing.
    if (!m_choose || event->button() != Qt::LeftButton || !rect().contains(event->position().toPoint()))
        return;
    ValidHit::run(m_choose);
}

#include "moc_engine_cards.cpp"
