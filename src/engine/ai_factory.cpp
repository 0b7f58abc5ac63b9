/*
 * Picks the maker for an entry's kind, calls it with the shared context and sets the generation
 * time-out on the engine it returns. An unknown engine text falls back to Stable Diffusion, so it
 * fails only if that maker fails.
 */
#include "engine/ai_factory.h"

#include "core/log_x.h"

AIFactory::AIFactory(Makers makers, AIEngineContext context)
    : m_makers(std::move(makers))
    , m_context(std::move(context))
{
}

AIEngineKind AIFactory::kindFor(const QString &engine)
{
    return AIEngineKindExtension::fromName(engine).value_or(AIEngineKind::stable_diffusion);
}

std::shared_ptr<AbsAIEngine> AIFactory::obtainEngine(const AIEngineItemEntity &entry) const
{
    const AIEngineKind kind = kindFor(entry.engine);
    const Maker *maker = nullptr;
    switch (kind) {
    case AIEngineKind::stable_diffusion:
        maker = &m_makers.stableDiffusion;
        break;
    case AIEngineKind::server:
        maker = &m_makers.server;
        break;
    case AIEngineKind::private_server:
        maker = &m_makers.privateServer;
        break;
    }
    // Calling an empty std::function would throw, so it is tested first. A maker that returns null
    // ends in the same logged failure.
    std::shared_ptr<AbsAIEngine> engine = (maker && *maker) ? (*maker)(entry, m_context) : nullptr;
    if (!engine) {
        LogX::e(QStringLiteral("没有可用的引擎：") + AIEngineKindExtension::name(kind));
        return nullptr;
    }
    engine->setTimeout(AbsAIEngine::generationTimeoutMs);
    return engine;
}
