#pragma once

#include <QString>

#include <optional>

// The kinds of engine an engine-list entry can name. The texts are stored in "ai_cfg.json" and
// make the first part of each engine's configuration file name.
enum class AIEngineKind {
    stable_diffusion,  // a Stable Diffusion web service the user runs
    server,            // the vendor's cloud generation service (the trial engine)
    private_server,    // the task server of the user's group
};

namespace AIEngineKindExtension {

// "stable_diffusion", "server" or "private".
QString name(AIEngineKind kind);
// The kind of exactly that text; nothing for any other text.
std::optional<AIEngineKind> fromName(const QString &text);

} // namespace AIEngineKindExtension
