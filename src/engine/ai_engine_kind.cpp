/*
 * Maps engine kinds to their stored texts and back; both directions use the same switch, so a text
 * is spelled only once.
 */
#include "engine/ai_engine_kind.h"

namespace AIEngineKindExtension {

QString name(AIEngineKind kind)
{
    switch (kind) {
    case AIEngineKind::stable_diffusion:
        return QStringLiteral("stable_diffusion");
    case AIEngineKind::server:
        return QStringLiteral("server");
    case AIEngineKind::private_server:
        return QStringLiteral("private");
    }
    return {};
}

// Compares case-sensitively against each listed kind. A new kind must join this list as well as
// the switch in name(), or its text stays unknown.
std::optional<AIEngineKind> fromName(const QString &text)
{
    for (AIEngineKind kind : {AIEngineKind::stable_diffusion, AIEngineKind::server, AIEngineKind::private_server}) {
        if (name(kind) == text)
            return kind;
    }
    return std::nullopt;
}

} // namespace AIEngineKindExtension
