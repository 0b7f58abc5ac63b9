#include "toolwin/photo_shop_item_view.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/common_tap.h"
#include "ui/picture_icon.h"
#include "ui/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

int d(double units)
{
    return qRound(sd(units));
}

QLabel *line(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(style.font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, style.color);
    label->setPalette(colours);
    label->setText(label->fontMetrics().elidedText(text, Qt::ElideRight, d(172)));
    label->setToolTip(text);
    return label;
}

} // namespace

QString PhotoShopItemView::breakable(const QString &path)
{
    QString out;
    out.reserve(path.size() * 2);
    for (const QChar c : path) {
        out.append(c);
        out.append(QChar(0x200B));
    }
    return out;
}

PhotoShopItemView::PhotoShopItemView(const PhotoshopItem &entry, bool current, std::shared_ptr<I18N> texts,
                                     std::function<void()> onEdit, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_current(current)
    , m_badge(texts ? texts->text(LangKey::default_setting) : QString())
{
    setObjectName(QStringLiteral("psTile"));
    setFixedSize(d(227), d(63));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(d(14), d(10), d(12), d(10));
    row->setSpacing(d(8));
    auto *column = new QVBoxLayout;
    column->setSpacing(d(6));
    QLabel *name = line(entry.name, Font_Regular_400(Qt::white, 14), this);
    name->setObjectName(QStringLiteral("tileName"));
    QLabel *path = line(entry.path, Font_Regular_400(QColor(0xFFBDBDBD), 12), this);
    path->setObjectName(QStringLiteral("tilePath"));
    path->setToolTip(breakable(entry.path));
    column->addWidget(name);
    column->addWidget(path);
    row->addLayout(column, 7);
    const QPixmap pencil = texts ? QPixmap(texts->imgFile(LangImgKey::ic_edit)) : QPixmap();
    m_edit = new CommonTap(std::move(onEdit), new PictureIcon(pencil, QSize(d(14), d(14))), this);
    m_edit->setObjectName(QStringLiteral("editIcon"));
    row->addWidget(m_edit, 0, Qt::AlignVCenter);
}

void PhotoShopItemView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF box = rect();
    const qreal radius = sd(7);
    if (m_current) {
        QLinearGradient rim(box.topLeft(), box.topRight());
        rim.setColorAt(0, QColor::fromRgba(rimStart));
        rim.setColorAt(1, QColor::fromRgba(rimEnd));
        painter.setPen(Qt::NoPen);
        painter.setBrush(rim);
        painter.drawRoundedRect(box, radius + sd(2), radius + sd(2));
    }
    const qreal inset = sd(2);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(body));
    painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);

    if (!m_current || m_badge.isEmpty())
        return;
    // The badge over the top-right corner: its top-right and bottom-left corners rounded.
    const TextStyle style = Font_Regular_400(Qt::white, 11);
    const QFontMetrics metrics(style.font);
    const QSizeF size(metrics.horizontalAdvance(m_badge) + sd(12), metrics.height() + sd(2));
    const QRectF badge(box.right() - size.width(), box.top(), size.width(), size.height());
    const qreal r = sd(7);
    QPainterPath shape;
    shape.moveTo(badge.topLeft());
    shape.lineTo(badge.topRight() - QPointF(r, 0));
    shape.quadTo(badge.topRight(), badge.topRight() + QPointF(0, r));
    shape.lineTo(badge.bottomRight());
    shape.lineTo(badge.bottomLeft() + QPointF(r, 0));
    shape.quadTo(badge.bottomLeft(), badge.bottomLeft() - QPointF(0, r));
    shape.closeSubpath();
    QLinearGradient fill(badge.topLeft(), badge.topRight());
    fill.setColorAt(0, QColor::fromRgba(badgeStart));
    fill.setColorAt(1, QColor::fromRgba(badgeEnd));
    painter.fillPath(shape, fill);
    painter.setFont(style.font);
    painter.setPen(style.color);
    painter.drawText(badge, Qt::AlignCenter, m_badge);
}
