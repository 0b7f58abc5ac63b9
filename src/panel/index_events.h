#pragma once

#include <QString>

// The events of the generation panel's page logic (IndexBloc).
// Starts the panel and takes the current engine again; `reason` says why (see IPanelEngineSink).
struct IndexInitEvent {
    QString reason = QStringLiteral("start");
};
struct IndexRefreshEvent {};
struct AICreateEvent {};
struct AICreateAgainEvent {};
struct IndexAdvancedEvent {};
struct RefreshSizeEvent {};
struct CancelAITaskEvent {};
// The operation's label in the current language.
struct ChangeAIOperationEvent {
    QString label;
};
// "2x" or "4x".
struct ChangeAmplifyEvent {
    QString factor;
};
struct PromptDialogEvent {};
