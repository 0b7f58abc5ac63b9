/*
 * Checks how an entry's engine text picks one of three makers, and how an engine then filters a
 * request and starts its routine. The factory tests go through FactoryFixture, whose makers record
 * their kind in `made`, so a test can compare the maker that ran with the engine that came back.
 * The AbsAIEngine tests skip the factory: they build a FakeEngine of a given kind directly and
 * read what its routine left in `runs`.
 */
#include "engine/ai_factory.h"

#include "core/json.h"
#include "net/cancel_token.h"

#include "fake_engine.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

namespace {

AIEngineItemEntity entry(const QString &engine, const QString &id = "42")
{
    AIEngineItemEntity e;
    e.id = id;
    e.engine = engine;
    return e;
}

// A factory whose makers build fake engines of their own kind and count their calls.
struct FactoryFixture {
    QList<AIEngineKind> made;

    // The returned closure holds a pointer to this fixture and appends to `made` on each call, so
    // the fixture must outlive the factories built from it.
    AIFactory::Maker maker(AIEngineKind kind)
    {
        return [this, kind](const AIEngineItemEntity &e, const AIEngineContext &context) {
            made.append(kind);
            auto engine = std::make_shared<FakeEngine>(kind, e, context);
            // A value the factory has to overwrite: reading 1800000 later shows that the factory
            // sets the timeout after the maker has returned.
            engine->setTimeout(5);
            return engine;
        };
    }

    AIFactory factory()
    {
        return AIFactory({maker(AIEngineKind::stable_diffusion), maker(AIEngineKind::server),
                          maker(AIEngineKind::private_server)},
                         AIEngineContext{"/usr-path", nullptr, nullptr});
    }
};

TEST(AIFactoryTest, theEntrysEngineTextChoosesTheEngineAndUnknownTextsGetTheWebEngine)
{
    struct Case {
        QString engine;
        AIEngineKind kind;
    };
    // Matching is exact and case-sensitive: "server" finds its kind, while "Server" falls back to
    // stable_diffusion like an empty or unknown text. The text for private_server is "private",
    // not the enumerator's name.
    const Case cases[] = {
        {"stable_diffusion", AIEngineKind::stable_diffusion}, {"server", AIEngineKind::server},
        {"private", AIEngineKind::private_server},           {"", AIEngineKind::stable_diffusion},
        {"Server", AIEngineKind::stable_diffusion},          {"comfy", AIEngineKind::stable_diffusion},
    };
    for (const Case &c : cases) {
        FactoryFixture fixture;
        const std::shared_ptr<AbsAIEngine> engine = fixture.factory().obtainEngine(entry(c.engine));
        ASSERT_TRUE(engine) << c.engine.toStdString();
        EXPECT_EQ(engine->kind(), c.kind) << c.engine.toStdString();
        EXPECT_EQ(fixture.made, QList<AIEngineKind>{c.kind}) << c.engine.toStdString();
        EXPECT_EQ(engine->entity(), entry(c.engine));
        EXPECT_EQ(engine->timeout(), 1800000) << "set by the factory for every engine";
        EXPECT_EQ(engine->getConfig()->stableDiffusion.host, "http://127.0.0.1:7860") << "nothing loaded yet";
    }
}

TEST(AIFactoryTest, everyCallMakesANewEngine)
{
    FactoryFixture fixture;
    const AIFactory factory = fixture.factory();
    // Both shared pointers live until the comparison ends, so the second engine cannot reuse the
    // first one's address and look equal.
    EXPECT_NE(factory.obtainEngine(entry("server")), factory.obtainEngine(entry("server")));
    EXPECT_EQ(fixture.made.size(), 2);
}

TEST(AIFactoryTest, aKindWithoutAMakerYieldsNoEngine)
{
    FactoryFixture fixture;
    // Makers stand in the order stable_diffusion, server, private_server. An empty one gives a
    // null engine rather than a fallback; "whatever" still works because it resolves to
    // stable_diffusion, whose maker is set.
    AIFactory factory({fixture.maker(AIEngineKind::stable_diffusion), {}, {}}, AIEngineContext{});
    EXPECT_FALSE(factory.obtainEngine(entry("private")));
    EXPECT_TRUE(factory.obtainEngine(entry("whatever")));
}

TEST(AbsAIEngineTest, aiFuncHandsTheRoutineOnlyTheKeptKeysAndTheSettingsKey)
{
    FakeEngine engine(AIEngineKind::server, entry("server"), AIEngineContext{});
    const auto token = std::make_shared<CancelToken>();
    const Json request = {{"prompt", "a cat"}, {"w", 512}, {"h", 512}, {"resize_mode", 0},
                          {"ai", "/out/ai.png"}, {"img", "/out/ori.png"}};
    const AITaskResult result = TestSupport::runTask(engine.aiFunc(AIOperateKey::text_to_pic, request, token));
    EXPECT_TRUE(result.isSuc());
    EXPECT_EQ(engine.cancelToken(), token);
    ASSERT_EQ(engine.runs.size(), 1);
    EXPECT_EQ(engine.runs[0].operation, AIOperateKey::text_to_pic);
    EXPECT_EQ(engine.runs[0].settingsKey, "text_to_pic");
    // Comparing the dumped text pins the key order too: "ai" comes first although the request
    // starts with "prompt". The keys resize_mode and img are dropped.
    EXPECT_EQ(engine.runs[0].kept.dump(), R"({"ai":"/out/ai.png","w":512,"h":512,"prompt":"a cat"})");
}

TEST(AbsAIEngineTest, anOperationWithoutARoutineFailsWithDefAndRunsNothing)
{
    struct Case {
        AIEngineKind kind;
        AIOperateKey op;
    };
    const Case cases[] = {
        {AIEngineKind::stable_diffusion, AIOperateKey::ai_matting},
        {AIEngineKind::server, AIOperateKey::ai_matting},
        {AIEngineKind::private_server, AIOperateKey::ai_matting},
        {AIEngineKind::private_server, AIOperateKey::fix_hd},
    };
    for (const Case &c : cases) {
        FakeEngine engine(c.kind, entry("x"), AIEngineContext{});
        const auto token = std::make_shared<CancelToken>();
        const AITaskResult result = TestSupport::runTask(engine.aiFunc(c.op, Json{{"img", "a"}}, token));
        EXPECT_EQ(result.code, AIResultCode::fail);
        EXPECT_EQ(result.msg, "def");
        EXPECT_TRUE(engine.runs.isEmpty());
        EXPECT_EQ(engine.cancelToken(), token) << "a second generation replaces the token in any case";
    }
}

} // namespace
