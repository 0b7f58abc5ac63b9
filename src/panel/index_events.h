#pragma once

#include <QString>

// The events of the generation panel's page logic (IndexBloc).
struct IndexInitEvent {};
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
struct LaunchWeb {};
