/*
 * Shows one generated result with its controls and reports what the user does through callbacks.
 * The owner calls show() with the item and the hover and latest flags; a new item replaces the
 * picture view and starts a decode on a worker thread, while a repeated one only updates the
 * flags. The layer over the picture does not decide for itself whether it is hovered: it reports
 * enter and leave, and changes its look when show() passes the flag back. One method places
 * everything, after a new picture, a resize or a language change.
 */
#include "expand/crop_result_view.h"

#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/lang_img_key.h"
#include "picture/picture_region.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/icon_tap.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/picture_icon.h"
#include "ui/pictures/picture_view.h"
#include "ui/text_styles.h"

#include <QEnterEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>

namespace {

using DesignPixels::d;

// The layer over the picture: dark with the insert icon and text while hovered, clear otherwise;
// a tap inserts only while hovered.
class InsertLayer : public QWidget {
public:
    InsertLayer(QPixmap icon, QString text, std::function<void()> hover, std::function<void()> tap, QWidget *parent)
        : QWidget(parent)
        , m_icon(std::move(icon))
        , m_text(std::move(text))
        , m_hover(std::move(hover))
        , m_tap(std::move(tap))
    {
        setObjectName(QStringLiteral("insertLayer"));
    }
    void setHovered(bool hovered)
    {
        if (m_hovered == hovered)
            return;
        m_hovered = hovered;
        setCursor(hovered ? Qt::PointingHandCursor : Qt::ArrowCursor);
        update();
    }
    bool hovered() const { return m_hovered; }
    void setText(const QString &text)
    {
        m_text = text;
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        if (!m_hovered)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.fillRect(rect(), QColor(0x33, 0x33, 0x33, 128));
        const int icon = d(34);
        const TextStyle style = Font_Regular_400(Qt::white, 17);
        const int text = qCeil(style.lineHeight());
        // Icon, gap and text are centred as one block: at one pixel per unit, with a text 20 px
        // high in a layer of 400, the block is 62 high and starts at 169.
        const int top = (height() - icon - d(8) - text) / 2;
        painter.drawPixmap(QRect((width() - icon) / 2, top, icon, icon), m_icon);
        painter.setFont(style.font);
        painter.setPen(style.color);
        painter.drawText(QRect(0, top + icon + d(8), width(), text), Qt::AlignCenter, m_text);
    }
    // Enter and leave make the same call without a direction, so the receiver has to find out
    // where the pointer is. `m_hovered` stays as it is until setHovered().
    void enterEvent(QEnterEvent *) override { m_hover(); }
    void leaveEvent(QEvent *) override { m_hover(); }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        // Qt sends the release to the widget that was pressed, wherever the pointer is by then: a
        // press dragged off the layer does nothing.
        if (m_hovered && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_tap();
    }

private:
    QPixmap m_icon;
    QString m_text;
    std::function<void()> m_hover;
    std::function<void()> m_tap;
    bool m_hovered = false;
};

// The generate-again pill: black at half, fully rounded, the icon before the text. It is 124
// units wide, or as wide as a longer text needs, with room for the rounded ends.
class AgainPill : public QWidget {
public:
    AgainPill(QPixmap icon, QString text, std::function<void()> tap, QWidget *parent)
        : QWidget(parent)
        , m_icon(std::move(icon))
        , m_text(std::move(text))
        , m_tap(std::move(tap))
    {
        setObjectName(QStringLiteral("generateAgain"));
        fitText();
        setCursor(Qt::PointingHandCursor);
    }
    void setText(const QString &text)
    {
        m_text = text;
        fitText();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 128));
        painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        const TextStyle style = textStyle();
        painter.setFont(style.font);
        const int icon = d(iconSide);
        const int left = (width() - icon - d(gap) - textWidth()) / 2;
        painter.drawPixmap(QRect(left, (height() - icon) / 2, icon, icon), m_icon);
        painter.setPen(style.color);
        painter.drawText(QRect(left + icon + d(gap), 0, textWidth() + 2, height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            m_tap();
    }

private:
    static constexpr double iconSide = 17;
    static constexpr double gap = 6;

    static TextStyle textStyle() { return Font_Regular_400(Qt::white, 16); }
    int textWidth() const { return QFontMetrics(textStyle().font).horizontalAdvance(m_text); }
    void fitText()
    {
        // At one pixel per unit a text of 60 px needs 17 + 6 + 60 + 36 = 119 and gets the least
        // width, 124; one of 100 px gets 159.
        const int content = d(iconSide) + d(gap) + textWidth();
        setFixedSize(std::max(d(124), content + 2 * d(CropResultView::pillPadding)), d(30));
    }

    QPixmap m_icon;
    QString m_text;
    std::function<void()> m_tap;
};

QPixmap iconOf(const std::shared_ptr<I18N> &texts, LangImgKey key)
{
    return texts ? packagedPicture(texts->imgFile(key)) : QPixmap();
}

QString textOf(const std::shared_ptr<I18N> &texts, LangKey key)
{
    return texts ? texts->text(key) : QString();
}

} // namespace

CropResultView::CropResultView(std::shared_ptr<I18N> texts, std::shared_ptr<ImageLoaderX> loader, Actions actions,
                               QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_loader(std::move(loader))
    , m_actions(std::move(actions))
{
    setObjectName(QStringLiteral("cropResultView"));
    // The four actions are called untested, so each has to be set: calling an empty std::function
    // throws.
    m_layer = new InsertLayer(iconOf(m_texts, LangImgKey::ic_insert), textOf(m_texts, LangKey::insert_ps),
                              [this] { m_actions.hoverChanged(); }, [this] { m_actions.insert(); }, this);
    m_again = new AgainPill(iconOf(m_texts, LangImgKey::ic_reset), textOf(m_texts, LangKey::generate_again),
                            [this] { m_actions.generateAgain(); }, this);
    m_download = new IconTap([this] { m_actions.download(); },
                             new PictureIcon(iconOf(m_texts, LangImgKey::icon_download), QSize(d(30), d(30))), this);
    m_download->setObjectName(QStringLiteral("downloadIcon"));
    m_download->setFixedSize(d(30), d(30));
    m_download->setCursor(Qt::PointingHandCursor);
    m_again->hide();
}

QSizeF CropResultView::pictureBox(QSizeF available, const QList<double> &sizeAi, QSize pictureSize)
{
    double w = sizeAi.size() == 2 ? sizeAi[0] : 0;
    double h = sizeAi.size() == 2 ? sizeAi[1] : 0;
    // Older history files lack the size or hold 0 x 0: the picture's own aspect stands in.
    if (!(w > 0 && h > 0)) {
        w = pictureSize.width();
        h = pictureSize.height();
    }
    if (!(w > 0 && h > 0))
        return available;
    // Fitted by height first, then by width if that is too wide: in 800 x 600 a square takes 600 x
    // 600, while 1600 x 800 would need 1200 x 600 and gets 800 x 400.
    QSizeF box(available.height() * w / h, available.height());
    if (box.width() > available.width())
        box = QSizeF(available.width(), available.width() * h / w);
    return box;
}

QWidget *CropResultView::picture() const
{
    return m_picture;
}

void CropResultView::show(const ImageListItem &item, bool hovered, bool latest)
{
    // The decode is tied to a change of item or path, so a change of the hover flag alone costs
    // only a repaint. `size_ai` too is taken over only then.
    if (!m_picture || m_pid != item.pid || m_path != item.aiImg()) {
        m_pid = item.pid;
        m_sizeAi = item.psConfig.size_ai;
        // Only the header is read: the picture itself is decoded off this thread by its view.
        m_pictureSize = PictureRegion::sizeOf(item.aiImg());
        m_path = item.aiImg();
        // A decode still under way for the old view finds its QPointer null and drops its picture,
        // so a late result cannot appear under the new item.
        delete m_picture;
        m_picture = new PictureView(PictureView::Fit::contain, QSize(), this);
        m_picture->setObjectName(QStringLiteral("resultPicture"));
        m_picture->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_picture->show();
        load();
        place();
    }
    static_cast<InsertLayer *>(m_layer)->setHovered(hovered);
    m_again->setVisible(latest);
    // A new picture view is stacked above its siblings, so the layer is raised over it and then
    // the two controls over the layer.
    m_layer->raise();
    m_again->raise();
    m_download->raise();
}

void CropResultView::load()
{
    // A result reaches 8192 px: it is decoded beside the window's thread, no larger than a screen
    // can show it.
    QPointer<PictureView> view(m_picture);
    const QString path = m_path;
    ErrorGuard::spawn("result picture", [view, path]() -> QCoro::Task<> {
        QFuture<QImage> decoding = QtConcurrent::run([path] {
            const QSize size = PictureRegion::sizeOf(path);
            // 8192 x 4096 is read at 2560 x 1280; a picture within the limit is read at its own
            // size.
            const bool large = size.width() > decodeLimit || size.height() > decodeLimit;
            return PictureRegion::read(path, QRect(QPoint(0, 0), size),
                                       large ? size.scaled(decodeLimit, decodeLimit, Qt::KeepAspectRatio) : size);
        });
        const QImage picture = co_await decoding;
        // The view may have been replaced or closed during the decode; a file that does not decode
        // leaves it without a picture.
        if (view && !picture.isNull())
            view->showPicture(picture, 0);
    });
}

void CropResultView::retranslate()
{
    static_cast<InsertLayer *>(m_layer)->setText(textOf(m_texts, LangKey::insert_ps));
    static_cast<AgainPill *>(m_again)->setText(textOf(m_texts, LangKey::generate_again));
    // The pill's width follows its text.
    place();
}

void CropResultView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    place();
}

void CropResultView::place()
{
    // The 60 units at the bottom hold the controls: 30 high and 13 from the edge, they leave 17
    // between them and the picture's area.
    const QRect area = rect().adjusted(d(11), d(11), -d(11), -d(60));
    // A view smaller than its margins would give a negative size, so both sides stop at 0.
    const QSizeF box = pictureBox(QSizeF(std::max(0, area.width()), std::max(0, area.height())), m_sizeAi, m_pictureSize);
    const QRect shown(QPoint(area.x() + qRound((area.width() - box.width()) / 2), area.y() + qRound((area.height() - box.height()) / 2)),
                      QSize(qRound(box.width()), qRound(box.height())));
    if (m_picture)
        m_picture->setGeometry(shown);
    // The layer takes the picture's own rectangle, so the empty strips beside it neither darken
    // nor insert.
    m_layer->setGeometry(shown);
    m_again->move((width() - m_again->width()) / 2, height() - d(13) - m_again->height());
    m_download->move(width() - d(13) - m_download->width(), height() - d(13) - m_download->height());
}

#include "moc_crop_result_view.cpp"
