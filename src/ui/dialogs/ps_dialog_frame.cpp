#include "ui/dialogs/ps_dialog_frame.h"

#include "platform/screen_adapter2.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/image_tap.h"
#include "ui/pictures/packaged_picture.h"
#include "ui/pictures/picture_icon.h"
#include "ui/pictures/picture_text.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

constexpr double frameCloseIconSize = 15;

} // namespace

PsDialogFrame::PsDialogFrame(const DialogTexts &texts, std::function<void()> closer, const QString &linkText,
                             std::function<void()> onLink, QWidget *parent)
    : DialogBox(parent)
    , m_texts(texts)
    , m_closeTop(std::move(closer))
    , m_linkText(linkText)
{
    QVBoxLayout *layout = column();
    layout->setContentsMargins(qRound(sd(20)), qRound(sd(12)), qRound(sd(12)), qRound(sd(16)));

    const int iconSide = qRound(sd(frameCloseIconSize));
    m_closeIcon = new CommonTap([this] { closeTop(); },
                                new PictureIcon(packagedPicture(texts.fileOf(LangImgKey::ic_close)),
                                                QSize(iconSide, iconSide)));
    m_closeIcon->setCursor(Qt::PointingHandCursor);
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addStretch();
    top->addWidget(m_closeIcon);
    layout->addLayout(top);

    // Everything below the icon keeps clear of the right edge by as much as of the left.
    auto *content = new QVBoxLayout;
    content->setContentsMargins(0, 0, qRound(sd(8)), 0);
    content->setSpacing(0);
    content->addWidget(label(texts.of(LangKey::tip_wx), Font_Semibold_600(20), true));
    content->addSpacing(qRound(sd(14)));
    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    m_body->setSpacing(0);
    content->addLayout(m_body);
    content->addSpacing(qRound(sd(16)));

    QLabel *linkLabel = label(linkText, Font_Regular_400(linkColour, 14, TextDecoration::underline), true);
    // One line: the tap wrapper sizes the label by its width alone.
    linkLabel->setWordWrap(false);
    m_link = new CommonTap(std::move(onLink), linkLabel);
    m_link->setCursor(Qt::PointingHandCursor);
    content->addWidget(m_link, 0, Qt::AlignHCenter);
    layout->addLayout(content);
}

void PsDialogFrame::closeTop() const
{
    if (m_closeTop)
        m_closeTop();
}

QWidget *PsDialogFrame::pictureButton(const QPixmap &picture, const QString &text, std::function<void()> onTap)
{
    auto *button = new ImageTap(std::move(onTap), new PictureText(picture, text, Font_Semibold_600(16)));
    button->setFixedHeight(qRound(sd(pictureButtonHeight)));
    return button;
}

#include "moc_ps_dialog_frame.cpp"
