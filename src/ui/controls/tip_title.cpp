#include "ui/controls/tip_title.h"

#include "platform/screen_adapter2.h"
#include "ui/dialogs/dialog_box.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/text_styles.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

#include <algorithm>

namespace {

constexpr double iconSize = 16;
constexpr double tipMaxWidth = 240;
// The tip's distance from the window's edges.
constexpr double windowMargin = 8;

} // namespace

TipTitle::TipTitle(const QString &title, const QString &tip, const QString &iconFile, QWidget *parent)
    : QWidget(parent)
    , m_tip(tip)
    , m_title(DialogBox::label(title, Font_Regular_400(Qt::white, 16), false))
    , m_icon(new QLabel)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(sd(5)));
    row->addWidget(m_title);
    const int side = qRound(sd(iconSize));
    m_icon->setFixedSize(side, side);
    m_icon->setScaledContents(true);
    m_icon->setPixmap(packagedPicture(iconFile));
    m_icon->setAttribute(Qt::WA_Hover);
    m_icon->installEventFilter(this);
    row->addWidget(m_icon);
    row->addStretch();
}

TipTitle::~TipTitle()
{
    delete m_bubble.data();
}

QWidget *TipTitle::icon() const
{
    return m_icon;
}

void TipTitle::setTexts(const QString &title, const QString &tip)
{
    m_title->setText(title);
    m_tip = tip;
    if (shownTip())
        showTip();
}

QWidget *TipTitle::shownTip() const
{
    return m_bubble && m_bubble->isVisible() ? m_bubble.data() : nullptr;
}

bool TipTitle::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_icon) {
        if (event->type() == QEvent::Enter)
            showTip();
        else if (event->type() == QEvent::Leave || event->type() == QEvent::Hide)
            hideTip();
    }
    return QWidget::eventFilter(watched, event);
}

void TipTitle::showTip()
{
    QWidget *layer = window();
    if (!m_bubble) {
        m_bubble = new QLabel(layer);
        m_bubble->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_bubble->setWordWrap(true);
        m_bubble->setTextFormat(Qt::PlainText);
        m_bubble->setFont(Font_Regular_400(Qt::white, 15).font);
        const int pad = qRound(sd(8));
        m_bubble->setContentsMargins(pad, qRound(sd(5)), pad, qRound(sd(5)));
        m_bubble->setStyleSheet(QStringLiteral("QLabel { background: rgba(0, 0, 0, 217); color: white;"
                                               " border-radius: %1px; }")
                                    .arg(qRound(sd(6))));
    }
    m_bubble->setText(m_tip);
    // One line while it fits, wrapped at the widest a tip may be otherwise, and never wider than the
    // window less a margin on each side: a box that runs to the window's edge reads as cut off.
    const int margin = qRound(sd(windowMargin));
    const QMargins margins = m_bubble->contentsMargins();
    const int natural = QFontMetrics(m_bubble->font()).horizontalAdvance(m_tip) + margins.left() + margins.right() + 1;
    const int width = qMax(1, std::min({natural, qRound(sd(tipMaxWidth)), layer->width() - 2 * margin}));
    m_bubble->setFixedWidth(width);
    m_bubble->setFixedHeight(m_bubble->heightForWidth(width));
    const int height = m_bubble->height();
    // Beside the icon, on its right. Where the window ends first, under the icon (over it at the
    // window's bottom) and moved left as far as it needs: never over the icon or its title.
    const QRect icon(m_icon->mapTo(layer, QPoint(0, 0)), m_icon->size());
    const int gap = qRound(sd(6));
    QPoint at(icon.right() + 1 + gap, icon.center().y() - height / 2);
    if (at.x() + width > layer->width() - margin) {
        at.setX(layer->width() - margin - width);
        const int below = icon.bottom() + 1 + gap;
        at.setY(below + height <= layer->height() - margin ? below : icon.top() - gap - height);
    }
    at.setX(qMax(margin, at.x()));
    at.setY(qBound(margin, at.y(), qMax(margin, layer->height() - margin - height)));
    m_bubble->move(at);
    m_bubble->show();
    m_bubble->raise();
}

void TipTitle::hideTip()
{
    if (m_bubble)
        m_bubble->hide();
}

#include "moc_tip_title.cpp"
