#pragma once

#include "engine/ai_engine_kind.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class ImageListItem;

// Where a usage event goes. The main window has one usage log for both; an AI tool window passes
// most of its events on to the main window's log and sends those of the cloud machine itself.
enum class UsageRoute { mainWindow, own };

// What a window that runs generations offers the generation driver: its redraw, its result list,
// its notices and its usage log. The main panel is one; the AI tool windows are the others.
class IGenerationHost {
public:
    virtual ~IGenerationHost() = default;

    virtual void refresh() = 0;
    // A finished result, to be put at the head of the window's history.
    virtual void addResult(std::shared_ptr<ImageListItem> item) = 0;
    // A usage event on the window's usual route.
    virtual void usage(const QString &event, const QString &text) = 0;
    virtual void routedUsage(UsageRoute route, const QString &event, const QString &text)
    {
        (void)route;
        usage(event, text);
    }

    // The first step of the end of a run, before the state returns to Normal: a success is
    // recorded while the run's files are still the window's current ones.
    virtual void ending(bool success) { (void)success; }
    // The item of a run whose task a server accepted; the picture comes later.
    virtual void submitted(std::shared_ptr<ImageListItem> item) { (void)item; }
    // A local generation succeeded: a cancel question the window opened for it has no object left.
    virtual void dismissCancelQuestion() {}

    // A centred toast.
    virtual void toast(const QString &text) = 0;
    // The AI-failure dialog with its help link.
    virtual void showAIFailDialog() = 0;
    // The dialog that tells how to install ControlNet and its models.
    virtual void showNoControlNetDialog() = 0;
    virtual void showUploadFailDialog() = 0;
    // A one-button notice that only closes.
    virtual void showNoticeDialog(const QString &text) = 0;
};

// Deletes a submitted task on the server of an engine kind; fire and forget. Kinds without a
// task server ignore it.
class IAITaskRemover {
public:
    virtual ~IAITaskRemover() = default;
    virtual void deleteTask(AIEngineKind kind, const QString &taskId) = 0;
    // Completes once every deletion asked for so far has its answer (or gave up): a window that
    // closes after a cancel waits for it, or its process would end with the request unsent.
    virtual QCoro::Task<> settled() { co_return; }
};
