#pragma once

#include "photoshop/ps_gate.h"

class DialogOverlay;
class PsDialogs;

// Opens the dialog the Photoshop gate answered before a generation or an insertion; nothing for
// `none`. The open dialog, null when none applies (or the window has none to show it in).
DialogOverlay *showPsGateDialog(PsDialogs &dialogs, PsGateDialog dialog);
