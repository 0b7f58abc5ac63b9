/*
 * Fills the shared Photoshop frame with a restart message and a single button, which runs the same
 * closing function as the frame.
 */
#include "ui/dialogs/ps_restart_dialog.h"

#include "platform/screen_adapter2.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/pill_button.h"

#include <QLabel>
#include <QVBoxLayout>

PsRestartDialog::PsRestartDialog(const DialogTexts &texts, std::function<void()> closer,
                                 std::function<void()> openHelp, QWidget *parent)
    : PsDialogFrame(texts, closer, texts.of(LangKey::find_help), std::move(openHelp), parent)
{
    body()->addWidget(label(texts.of(LangKey::ps_restart), Font_Semibold_600(16), true));
    body()->addSpacing(qRound(sd(20)));
    m_button = ButtonWidgets::CommonButton(texts.of(LangKey::extend_guide_2_2),
                                           {ButtonWidgets::activeStart, ButtonWidgets::activeEnd}, {},
                                           pictureButtonHeight, std::move(closer), Font_Semibold_600(16), 160);
    body()->addWidget(m_button, 0, Qt::AlignHCenter);
}

#include "moc_ps_restart_dialog.cpp"
