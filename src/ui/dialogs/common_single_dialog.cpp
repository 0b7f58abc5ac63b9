/*
 * Fills the notice frame with a text and one picture button whose tap may close the dialog before
 * it acts. Only an absent button text falls back to to_help; an empty one that the caller passes
 * is kept.
 */
#include "ui/dialogs/common_single_dialog.h"

#include "platform/screen_adapter2.h"
#include "ui/pictures/packaged_picture.h"

#include <QLabel>
#include <QVBoxLayout>

CommonSingleDialog::CommonSingleDialog(QString text, std::optional<QString> buttonText, std::function<void()> onTap,
                                       bool autoClose, const DialogTexts &texts, std::function<void()> closeTop,
                                       QWidget *parent)
    : TipDialogFrame(texts, closeTop, 20, parent)
    , m_text(std::move(text))
    , m_buttonText(buttonText.value_or(texts.of(LangKey::to_help)))
{
    content()->addWidget(label(m_text, Font_Semibold_600(16), true));
    content()->addSpacing(qRound(sd(24)));

    // Closing comes first, so that a dialog opened by onTap is not the one closed.
    auto action = [closeTop = std::move(closeTop), onTap = std::move(onTap), autoClose] {
        if (autoClose && closeTop)
            closeTop();
        if (onTap)
            onTap();
    };
    m_button = pictureButton(packagedPicture(texts.fileOf(LangImgKey::bg_share_btn)), m_buttonText, std::move(action));
    content()->addWidget(m_button);
}

#include "moc_common_single_dialog.cpp"
