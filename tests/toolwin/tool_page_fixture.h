#pragma once

#include "panel/generation_fixture.h"
#include "photoshop/event_provider_fakes.h"
#include "photoshop/grpc_server.h"
#include "photoshop/grpc_window_channel.h"
#include "toolwin/base_ai_bloc.h"
#include "toolwin/i_ai_tool_dialogs.h"

#include <QStringList>

#include <functional>
#include <memory>

class AliLog;
class PsEventService;

// A tool window's notices, recorded; its cancel question answers `answer`, after `hold` when set.
struct ToolDialogs : IAIToolDialogs {
    void toast(const QString &text) override { shown.append("toast:" + text); }
    void centerToast(const QString &text) override { shown.append("centre:" + text); }
    void showAIFailDialog() override { shown.append("ai_fail"); }
    void showNoControlNetDialog() override { shown.append("no_controlnet"); }
    void showUploadFailDialog() override { shown.append("upload_fail"); }
    QCoro::Task<bool> askCancelGeneration() override;
    void dismissCancelQuestion() override { ++dismissed; }

    QStringList shown;
    bool answer = true;
    std::function<QCoro::Task<>()> hold;
    int asked = 0;
    int dismissed = 0;
};

// The window a page logic object closes and minimises, counted.
struct ToolWindowHandle : IWindowHandle {
    int windowId() const override { return 40; }
    void focus() override {}
    void close() override
    {
        ++closed;
        if (onClose)
            onClose();
    }
    void minimize() override { ++minimized; }
    int closed = 0;
    int minimized = 0;
    std::function<void()> onClose;
};

// The state of the test tool page.
class TestToolState : public StateBase<TestToolState, BaseAIState> {};

// A tool page on the generation cycle, with the hooks an art fusion window has: its picture
// widened to the engine's size, a style picture, the operation's keys. Each hook can be held or
// made to fail, and records when it ran.
class TestToolPage : public BaseAIBloc {
public:
    TestToolPage(Collaborators collaborators, Params params, PSConfig config, QString stylePicture,
                 std::shared_ptr<IWindowHandle> window);

    void refresh() override;

    bool envReady = true;
    // Awaited inside the hook of that name; a failure text makes it throw.
    std::function<QCoro::Task<>()> holdPrepare;
    std::function<QCoro::Task<>()> holdInitConfig;
    QString prepareFailure;
    QStringList calls;
    // The generation state and the folder the success hook saw.
    QList<std::pair<EnumAIState, QString>> successes;

protected:
    QCoro::Task<bool> checkEnv() override;
    QCoro::Task<> preparedGenerate(bool isAgain) override;
    QCoro::Task<> initGenerateConfig(Json &map) override;
    void onGenerateSuc() override;

private:
    QString m_style;
};

// The test tool page in a tool window, against the doubles: the main window's event service on
// loopback (its usage log and window list recorded), the window's own usage log sending to the
// log sink double, and the picture of the plug-in simulator's selection exported into a folder,
// as the main window hands it to the art fusion window.
class ToolPageFixture : public GenerationFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The plug-in simulator with its selection, the engine of `kind` as the current one, the
    // exported picture and the page, after its connection test.
    void makePage(AIEngineKind kind = AIEngineKind::stable_diffusion);
    // Exports the selection of the plug-in simulator into a new folder, as the main panel does
    // before it opens an art fusion window.
    std::pair<Params, PSConfig> exportSelection();
    // The generate action; waits for the run to end (PushImage, or Normal after a failure).
    bool generate(bool isAgain = false);
    bool ended() const;

    // The usage events the main window received ("event:value").
    QStringList mainWindowUsage() const;
    // The usage events the window sent itself, as the log sink received them ("event:value").
    QStringList ownUsage() const;

    const TestToolState &state() const { return static_cast<const TestToolState &>(page->state()); }

    const QRect selection{200, 150, 320, 240};
    FakeMainWindow main;
    std::shared_ptr<PsEventService> service;
    GrpcServer eventServer;
    std::shared_ptr<GrpcWindowChannel> channel;
    std::shared_ptr<AliLog> ownLog;
    std::shared_ptr<ToolDialogs> dialogs = std::make_shared<ToolDialogs>();
    std::shared_ptr<ToolWindowHandle> window = std::make_shared<ToolWindowHandle>();
    std::unique_ptr<TestToolPage> page;
    BaseAIBloc::Collaborators collaborators;
    QString stylePicture;
    // The close's wait for an engine call on its way, for the pages made from now on.
    int closeWaitMs = BaseAIBloc::Collaborators{}.closeWaitMs;
    // The window's language tables, for the pages made from now on; none: the texts are the keys.
    std::shared_ptr<I18N> pageTexts;
};
