#pragma once

#include <QString>

#include <qcoro/qcorotask.h>

// The notices and the one question of an AI tool window's generation cycle, so its logic runs
// headless; the window's UIX and tip dialogs show them.
class IAIToolDialogs {
public:
    virtual ~IAIToolDialogs() = default;
    virtual void toast(const QString &text) = 0;
    virtual void centerToast(const QString &text) = 0;
    virtual void showAIFailDialog() = 0;
    virtual void showNoControlNetDialog() = 0;
    virtual void showUploadFailDialog() = 0;
    // The cancel-generation question: answers true when the user confirmed, false when they
    // chose to wait, tapped beside it, or it was dismissed. A second question while one is open
    // answers false at once.
    virtual QCoro::Task<bool> askCancelGeneration() = 0;
    // Closes this window's cancel question when it is open; no other dialog.
    virtual void dismissCancelQuestion() = 0;
};
