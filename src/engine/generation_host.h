#pragma once

#include "engine/ai_engine_kind.h"

#include <QString>

#include <memory>

class ImageListItem;

// What a window that runs generations offers the generation driver: its redraw, its result list,
// its notices and its usage log. The main panel is one; the AI tool windows are the others.
class IGenerationHost {
public:
    virtual ~IGenerationHost() = default;

    virtual void refresh() = 0;
    // A finished result, to be put at the head of the window's history.
    virtual void addResult(std::shared_ptr<ImageListItem> item) = 0;
    virtual void usage(const QString &event, const QString &text) = 0;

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
};
