/*
 * Builds the notices' common frame in the constructor: a top row with the close icon pushed to the
 * right, then a nested column that already holds the title and a gap. Derived dialogs append their
 * rows to that nested column through content(), so these land under the title. The icon closes
 * through closeTop(), which derived classes can call as well.
 */
#include "ui/dialogs/tip_dialog_frame.h"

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

constexpr double tipFrameCloseIconSize = 15;

} // namespace

TipDialogFrame::TipDialogFrame(const DialogTexts &texts, std::function<void()> closer, double bottomMargin,
                               QWidget *parent)
    : DialogBox(parent)
    , m_texts(texts)
    , m_closeTop(std::move(closer))
    , m_title(texts.of(LangKey::tip_wx))
{
    QVBoxLayout *layout = column();
    // The icon sits in the top right corner, above the title's line.
    layout->setContentsMargins(qRound(sd(20)), qRound(sd(12)), qRound(sd(12)), qRound(sd(bottomMargin)));

    const int iconSide = qRound(sd(tipFrameCloseIconSize));
    m_closeIcon = new CommonTap([this] { closeTop(); },
                                new PictureIcon(packagedPicture(texts.fileOf(LangImgKey::ic_close)),
                                                QSize(iconSide, iconSide)));
    auto *top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addStretch();
    top->addWidget(m_closeIcon);
    layout->addLayout(top);

    // Everything below the icon keeps clear of the right edge by as much as of the left.
    m_content = new QVBoxLayout;
    // The outer column leaves 12 units on the right; the 8 added here make the 20 of the left
    // side, while the icon's row stays at 12.
    m_content->setContentsMargins(0, 0, qRound(sd(8)), 0);
    m_content->setSpacing(0);
    m_content->addWidget(label(m_title, Font_Semibold_600(20), true));
    m_content->addSpacing(qRound(sd(14)));
    layout->addLayout(m_content);
}

void TipDialogFrame::closeTop() const
{
    // An empty function is allowed and makes the tap do nothing; calling it unchecked would throw.
    if (m_closeTop)
        m_closeTop();
}

QWidget *TipDialogFrame::pictureButton(const QPixmap &picture, const QString &text, std::function<void()> onTap)
{
    auto *button = new ImageTap(std::move(onTap), new PictureText(picture, text, Font_Semibold_600(16)));
    // Only the height is fixed, so the width is left to the layout that holds the button.
    button->setFixedHeight(qRound(sd(pictureButtonHeight)));
    return button;
}

#include "moc_tip_dialog_frame.cpp"
