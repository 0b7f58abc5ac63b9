/*
 * Connects the crop window's logic to real dialogs, the save dialog and the help link, using the
 * objects handed over in Parts. The two questions are coroutines that return the dialog's answer,
 * while the hint is spawned and left to run by itself.
 */
#include "expand/uix_crop_window_ports.h"

#include "core/error_guard.h"
#include "engine/ai_panel_manager.h"
#include "expand/crop_advance_dialog.h"
#include "expand/extend_image_manager.h"
#include "ui/dialogs/dialog_overlay.h"
#include "ui/dialogs/save_file_dialog.h"
#include "ui/dialogs/tip_dialog_widgets.h"
#include "ui/uix.h"
#include "ui/web_link_opener.h"


UixCropWindowPorts::UixCropWindowPorts(Parts parts)
    : m_parts(std::move(parts))
{
}

void UixCropWindowPorts::showCropHint()
{
    const std::shared_ptr<TipDialogWidgets> tips = m_parts.tips;
    ErrorGuard::spawn("crop hint", [tips]() -> QCoro::Task<> {
        auto showing = tips->showCropHintDialog();
        co_await showing;
    });
}

QCoro::Task<std::optional<bool>> UixCropWindowPorts::askChineseText()
{
    // These copies live in the coroutine, so the owners of both flags stay alive while the
    // question is open.
    const std::shared_ptr<AIPanelManager> holder = m_parts.holder;
    const std::shared_ptr<ExtendImageManager> store = m_parts.store;
    auto asking = m_parts.tips->showChineseTextDialog({holder->isOpenTipDialog, store->chineseDialog});
    co_return co_await asking;
}

void UixCropWindowPorts::openAdvancedDialog(CropImageBloc &bloc)
{
    // A tap beside it does not close it: only its close icon or the window's close request do.
    m_advanced = m_parts.uix->showDialog(new CropAdvanceDialog(bloc, m_parts.texts, m_parts.web), false);
}

void UixCropWindowPorts::closeAdvancedDialog()
{
    // The QPointer becomes null when the overlay is destroyed, so closing after the user has
    // already closed the dialog does nothing.
    if (m_advanced)
        m_advanced->dismiss();
}

QCoro::Task<std::optional<QString>> UixCropWindowPorts::pickSaveTarget(QString suggestedName)
{
    // The window is asked for at this moment, not at construction; without a function the dialog
    // gets no parent.
    co_return co_await SaveFileDialog::ask(m_parts.window ? m_parts.window() : nullptr, suggestedName);
}

void UixCropWindowPorts::openHelp()
{
    if (m_parts.web)
        m_parts.web->open(m_parts.help);
}
