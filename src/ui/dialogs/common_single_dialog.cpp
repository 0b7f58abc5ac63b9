#include "ui/dialogs/common_single_dialog.h"

#include "platform/screen_adapter2.h"
#include "ui/controls/pill_button.h"
#include "ui/controls/valid_hit.h"
#include "ui/pictures/picture_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

constexpr double closeIconSize = 15;
constexpr double singleButtonHeight = 40;

// A picture that runs an action on a press, through the tap guard; without a press effect, or
// with the default one (a slight shrink while held).
class TapPicture : public PictureText {
public:
    TapPicture(QPixmap picture, QString text, TextStyle style, bool pressEffect, std::function<void()> onTap)
        : PictureText(std::move(picture), std::move(text), std::move(style))
        , m_pressEffect(pressEffect)
        , m_onTap(std::move(onTap))
    {
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        if (m_pressed && m_pressEffect) {
            const QPointF centre = QRectF(rect()).center();
            painter.translate(centre);
            painter.scale(PillButton::pressedScale, PillButton::pressedScale);
            painter.translate(-centre);
        }
        paintContent(painter);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        if (event->button() != Qt::LeftButton)
            return QWidget::mousePressEvent(event);
        event->accept();
        m_pressed = true;
        update();
        const std::function<void()> action = m_onTap;
        ValidHit::run(action);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        event->accept();
        m_pressed = false;
        update();
    }

private:
    bool m_pressEffect;
    bool m_pressed = false;
    std::function<void()> m_onTap;
};

} // namespace

CommonSingleDialog::CommonSingleDialog(QString text, std::optional<QString> buttonText, std::function<void()> onTap,
                                       bool autoClose, const DialogTexts &texts, std::function<void()> closeTop,
                                       QWidget *parent)
    : DialogBox(parent)
    , m_title(texts.of(LangKey::tip_wx))
    , m_text(std::move(text))
    , m_buttonText(buttonText.value_or(texts.of(LangKey::to_help)))
{
    QVBoxLayout *layout = column();
    // The icon sits in the top right corner, above the title's line.
    layout->setContentsMargins(qRound(sd(20)), qRound(sd(12)), qRound(sd(12)), qRound(sd(20)));

    const int iconSide = qRound(sd(closeIconSize));
    m_closeIcon = new TapPicture(QPixmap(texts.fileOf(LangImgKey::ic_close)), {}, {}, false, closeTop);
    m_closeIcon->setFixedSize(iconSide, iconSide);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addStretch();
    top->addWidget(m_closeIcon);
    layout->addLayout(top);

    auto *content = new QVBoxLayout;
    content->setContentsMargins(0, 0, qRound(sd(8)), 0);
    content->setSpacing(0);
    content->addWidget(label(m_title, Font_Semibold_600(20), true));
    content->addSpacing(qRound(sd(14)));
    content->addWidget(label(m_text, Font_Semibold_600(16), true));
    content->addSpacing(qRound(sd(24)));

    auto action = [closeTop = std::move(closeTop), onTap = std::move(onTap), autoClose] {
        if (autoClose && closeTop)
            closeTop();
        if (onTap)
            onTap();
    };
    m_button = new TapPicture(QPixmap(texts.fileOf(LangImgKey::bg_share_btn)), m_buttonText,
                              Font_Semibold_600(16), true, std::move(action));
    m_button->setFixedHeight(qRound(sd(singleButtonHeight)));
    content->addWidget(m_button);
    layout->addLayout(content);
}

#include "moc_common_single_dialog.cpp"
