/*
 * Draws one installation as a painted face with an edit icon laid over it, each a tap target of
 * its own. The face holds the shortened name and path as labels and paints the rim, the body and
 * the badge beneath them, each over the one before. The entry, the current mark and the texts are
 * taken at construction and have no setters, so a change needs a new tile. No layout manages the
 * face and the icon: resizeEvent() places both.
 */
#include "toolwin/photo_shop_item_view.h"

#include "core/i18n.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/image_tap.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/picture_icon.h"
#include "ui/text_styles.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace {

using DesignPixels::d;

QLabel *line(const QString &text, const TextStyle &style, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setFont(style.font);
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, style.color);
    label->setPalette(colours);
    // The cut is measured with the label's own font, so the font has to be set first. The tile
    // leaves 227 - 14 - 34 = 179 design units between its side margins, and text cut at 172 fits
    // there.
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
        // A zero-width space after each character gives the text layout a place to wrap, which a
        // long path may lack: the 4 characters of "C:\A" become 8. The result is for display only,
        // since it no longer equals the path.
        out.append(QChar(0x200B));
    }
    return out;
}

namespace {

// The tile's body: the rim of the current installation, the dark face, the name and path, and
// the badge.
class TileFace : public QWidget {
public:
    TileFace(const PhotoshopItem &entry, bool current, QString badge)
        : m_current(current)
        , m_badge(std::move(badge))
    {
        auto *row = new QHBoxLayout(this);
        // The wide right margin keeps the labels clear of the edit icon, whose 14-unit picture
        // ends 12 units from the tile's edge.
        row->setContentsMargins(d(14), d(10), d(34), d(10));
        auto *column = new QVBoxLayout;
        column->setSpacing(d(6));
        QLabel *name = line(entry.name, Font_Regular_400(Qt::white, 14), this);
        name->setObjectName(QStringLiteral("tileName"));
        QLabel *path = line(entry.path, Font_Regular_400(QColor(0xFFBDBDBD), 12), this);
        path->setObjectName(QStringLiteral("tilePath"));
        // Replaces the plain tooltip that line() set, so that a long path can wrap.
        path->setToolTip(PhotoShopItemView::breakable(entry.path));
        column->addWidget(name);
        column->addWidget(path);
        row->addLayout(column, 7);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box = rect();
        const qreal radius = sd(7);
        if (m_current) {
            QLinearGradient rim(box.topLeft(), box.topRight());
            rim.setColorAt(0, QColor::fromRgba(PhotoShopItemView::rimStart));
            rim.setColorAt(1, QColor::fromRgba(PhotoShopItemView::rimEnd));
            painter.setPen(Qt::NoPen);
            painter.setBrush(rim);
            // The rim is a full rounded box that the body then covers except for a 2-unit edge.
            // Its radius is larger by the same 2 units (9 against 7), which keeps the two curves
            // parallel.
            painter.drawRoundedRect(box, radius + sd(2), radius + sd(2));
        }
        // The inset applies without a rim too, so the body keeps its size whether or not the tile
        // is current.
        const qreal inset = sd(2);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(PhotoShopItemView::body));
        painter.drawRoundedRect(box.adjusted(inset, inset, -inset, -inset), radius, radius);
        if (m_current && !m_badge.isEmpty())
            paintBadge(painter, box);
    }

private:
    // Over the top-right corner; its top-right and bottom-left corners rounded.
    void paintBadge(QPainter &painter, const QRectF &box) const
    {
        const TextStyle style = Font_Regular_400(Qt::white, 11);
        const QFontMetrics metrics(style.font);
        const QSizeF size(metrics.horizontalAdvance(m_badge) + sd(12), metrics.height() + sd(2));
        const QRectF badge(box.right() - size.width(), box.top(), size.width(), size.height());
        const qreal r = sd(7);
        QPainterPath shape;
        shape.moveTo(badge.topLeft());
        shape.lineTo(badge.topRight() - QPointF(r, 0));
        // The control point is the corner itself, so the curve bends from one edge into the next;
        // the two corners reached by plain lines stay square.
        shape.quadTo(badge.topRight(), badge.topRight() + QPointF(0, r));
        shape.lineTo(badge.bottomRight());
        shape.lineTo(badge.bottomLeft() + QPointF(r, 0));
        shape.quadTo(badge.bottomLeft(), badge.bottomLeft() - QPointF(0, r));
        shape.closeSubpath();
        QLinearGradient fill(badge.topLeft(), badge.topRight());
        fill.setColorAt(0, QColor::fromRgba(PhotoShopItemView::badgeStart));
        fill.setColorAt(1, QColor::fromRgba(PhotoShopItemView::badgeEnd));
        painter.fillPath(shape, fill);
        painter.setFont(style.font);
        painter.setPen(style.color);
        painter.drawText(badge, Qt::AlignCenter, m_badge);
    }

    bool m_current;
    QString m_badge;
};

} // namespace

PhotoShopItemView::PhotoShopItemView(const PhotoshopItem &entry, bool current, std::shared_ptr<I18N> texts,
                                     std::function<void()> onTap, std::function<void()> onEdit, QWidget *parent)
    : QWidget(parent)
    , m_entry(entry)
    , m_current(current)
{
    setObjectName(QStringLiteral("psTile"));
    setFixedSize(d(227), d(63));
    m_face = new ImageTap(std::move(onTap),
                          new TileFace(entry, current, texts ? texts->text(LangKey::default_setting) : QString()), this);
    m_face->setObjectName(QStringLiteral("tileFace"));
    const QPixmap pencil = texts ? packagedPicture(texts->imgFile(LangImgKey::ic_edit)) : QPixmap();
    m_edit = new CommonTap(std::move(onEdit), new PictureIcon(pencil, QSize(d(14), d(14))), this);
    m_edit->setObjectName(QStringLiteral("editIcon"));
    // The face fills the whole tile and would take the icon's taps if it lay on top.
    m_edit->raise();
}

void PhotoShopItemView::resizeEvent(QResizeEvent *)
{
    m_face->setGeometry(rect());
    const QSize icon = m_edit->sizeHint();
    // With a 14-wide icon at a scale of 1, the left edge is 227 - 12 - 14 = 201.
    m_edit->setGeometry(width() - d(12) - icon.width(), (height() - icon.height()) / 2, icon.width(), icon.height());
}

#include "moc_photo_shop_item_view.cpp"
