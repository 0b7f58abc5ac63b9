/*
 * Maps the gate's answer to the matching PsDialogs call and passes on the overlay it returns.
 */
#include "app/ps_gate_dialogs.h"

#include "ui/dialogs/ps_dialogs.h"

DialogOverlay *showPsGateDialog(PsDialogs &dialogs, PsGateDialog dialog)
{
    switch (dialog) {
    case PsGateDialog::none:
        return nullptr;
    case PsGateDialog::noPs:
        return dialogs.showNoPsDialog();
    case PsGateDialog::pixvaneDownload:
        return dialogs.showPixvaneDownloadDialog();
    case PsGateDialog::psRestart:
        return dialogs.showPsRestartDialog();
    case PsGateDialog::psOpen:
        return dialogs.showPsOpenDialog();
    }
    // Reached only by a value outside the enumerators above; without a `default`, compilers can
    // warn about an unhandled one.
    return nullptr;
}
