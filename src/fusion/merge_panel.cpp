// MergePanel: a dark panel of the art fusion window with its title at the top-left.
#include "fusion/merge_panel.h"

#include "fusion/fusion_look.h"
#include "fusion/fusion_picture.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>

using FusionLook::px;

namespace {

const QColor mergePanelColour = QColor::fromRgba(0xFF2A2A2A);

} // namespace

// A panel's title. Over a picture that fills the panel it sits on a dark chip in white: the grey
// text alone is lost on a bright picture.
class MergePanel::Title : public QLabel {
public:
    Title(const QString &text, QWidget *parent)
        : QLabel(text, parent)
    {
        setFont(FusionLook::font(14));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setOverPicture(false);
    }
    void setOverPicture(bool over)
    {
        m_overPicture = over;
        QPalette colours = palette();
        colours.setColor(QPalette::WindowText, over ? QColor(Qt::white) : greyText);
        setPalette(colours);
        setContentsMargins(over ? QMargins(px(8), px(2), px(8), px(2)) : QMargins());
        adjustSize();
        update();
    }
    bool overPicture() const { return m_overPicture; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        if (m_overPicture) {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0, 0, 0, 150));
            painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        }
        QLabel::paintEvent(event);
    }

private:
    bool m_overPicture = false;
};

MergePanel::MergePanel(const QString &title, QWidget *parent)
    : QWidget(parent)
    , m_title(new Title(title, this))
{
}

void MergePanel::setTitle(const QString &title)
{
    if (title == m_title->text())
        return;
    m_title->setText(title);
    // A longer title takes more room, and may reach the picture now.
    placeTitle();
    followPicture();
}

void MergePanel::setTitleOverPicture(bool over)
{
    if (over == m_title->overPicture())
        return;
    m_title->setOverPicture(over);
    placeTitle();
}

bool MergePanel::titleOverPicture() const
{
    return m_title->overPicture();
}

void MergePanel::titleFollows(FusionPicture *picture)
{
    m_followed = picture;
    connect(picture, &FusionPicture::pictureChanged, this, &MergePanel::followPicture);
    followPicture();
}

void MergePanel::followPicture()
{
    if (!m_followed)
        return;
    const QRectF shown = m_followed->pictureRect();
    const QRectF inPanel = shown.translated(m_followed->mapTo(this, QPoint()));
    // Measured against the plain title: the chip itself is a little larger.
    setTitleOverPicture(!shown.isEmpty() && m_followed->isVisibleTo(this)
                        && inPanel.intersects(QRectF(m_title->geometry().marginsRemoved(m_title->contentsMargins()))));
}

void MergePanel::resizeEvent(QResizeEvent *)
{
    placeTitle();
    const QSize inner = size() * 0.9;
    const QRect box(QPoint((width() - inner.width()) / 2, (height() - inner.height()) / 2), inner);
    if (place)
        place(box);
    followPicture();
    // The title stays readable over a picture that fills the panel.
    m_title->raise();
}

void MergePanel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), px(8), px(8));
    painter.fillPath(shape, mergePanelColour);
}

void MergePanel::placeTitle()
{
    m_title->adjustSize();
    // The chip's text stays where the plain title's is.
    m_title->move(px(14) - m_title->contentsMargins().left(), px(10) - m_title->contentsMargins().top());
    m_title->raise();
}
