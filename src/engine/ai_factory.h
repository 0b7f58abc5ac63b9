#pragma once

#include "engine/abs_ai_engine.h"
#include "engine/ai_engine_kind.h"

#include <QString>

#include <functional>
#include <memory>

// Makes the engine object for an engine-list entry. The engine classes belong to the modules of
// each engine; the window's composition root hands their constructors in as `Makers`, so this
// module names none of them. A kind whose maker is not (yet) given yields no engine.
class AIFactory {
public:
    static constexpr const char *serviceName = "AIFactory";

    using Maker = std::function<std::shared_ptr<AbsAIEngine>(const AIEngineItemEntity &entry,
                                                             const AIEngineContext &context)>;
    struct Makers {
        Maker stableDiffusion;
        Maker server;
        Maker privateServer;
    };

    AIFactory(Makers makers, AIEngineContext context);

    // The kind of engine an entry's "engine" text asks for: the Stable Diffusion web engine for
    // an empty or unknown text.
    static AIEngineKind kindFor(const QString &engine);

    // A new engine object for the entry, with the generation time-out set; null (logged) when
    // no maker for its kind was given.
    std::shared_ptr<AbsAIEngine> obtainEngine(const AIEngineItemEntity &entry) const;

private:
    Makers m_makers;
    AIEngineContext m_context;
};
