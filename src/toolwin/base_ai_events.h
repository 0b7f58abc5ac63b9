#pragma once

// The events of an AI tool window's generation cycle. The derived windows' events derive from
// BaseAIEvent too.
struct BaseAIEvent {};

// Starts a generation; `isAgain` when the user asked to generate again from the same input.
struct BaseAICreateEvent : BaseAIEvent {
    bool isAgain = false;
};

// Ends the running generation (the user's cancel, or a failed connection test).
struct BaseCancelAITaskEvent : BaseAIEvent {};
