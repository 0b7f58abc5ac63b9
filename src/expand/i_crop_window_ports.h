#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

#include <optional>

class CropImageBloc;

// What the crop and expand window's logic asks of its screen, so that it runs headless: its
// dialogs, the save dialog and the help document.
class ICropWindowPorts {
public:
    virtual ~ICropWindowPorts() = default;
    // The notice that the frame holds nothing to fill; not awaited.
    virtual void showCropHint() = 0;
    // The question whether to send a prompt with Chinese text: true go on, false stop; nothing when
    // another such question is open (the request is dropped).
    virtual QCoro::Task<std::optional<bool>> askChineseText() = 0;
    virtual void openAdvancedDialog(CropImageBloc &bloc) = 0;
    virtual void closeAdvancedDialog() = 0;
    // The system save dialog offering `suggestedName`; nothing when cancelled.
    virtual QCoro::Task<std::optional<QString>> pickSaveTarget(QString suggestedName) = 0;
    virtual void openHelp() = 0;
};
