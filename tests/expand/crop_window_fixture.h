#pragma once

#include "panel/generation_fixture.h"
#include "photoshop/event_provider_fakes.h"
#include "photoshop/grpc_server.h"
#include "photoshop/grpc_window_channel.h"

#include "expand/crop_image_bloc.h"
#include "expand/i_crop_window_ports.h"
#include "toolwin/i_ai_tool_dialogs.h"
#include "winkit/i_engine_window_link.h"

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

class ExtendImageManager;
class I18N;
class LoadingManager;
class PsEventService;
class UIX;

// A stored expand result of the export folder `pid`, with its picture and its geometry file
// unless told not.
ImageListItem storedExpandResult(const QString &pid, bool picture = true, bool geometry = true);

// What the crop window asked of its screen.
struct RecordingCropPorts : ICropWindowPorts {
    void showCropHint() override { ++hints; }
    QCoro::Task<std::optional<bool>> askChineseText() override;
    void openAdvancedDialog(CropImageBloc &) override { ++dialogsOpened; }
    void closeAdvancedDialog() override { ++dialogsClosed; }
    QCoro::Task<std::optional<QString>> pickSaveTarget(QString suggestedName) override;
    void openHelp() override {}

    int hints = 0;
    int dialogsOpened = 0;
    int dialogsClosed = 0;
    int chineseQuestions = 0;
    std::optional<bool> chineseAnswer = true;
    std::optional<QString> saveTarget;
    QStringList suggestedNames;
};

// The crop window's notices and cancel question.
struct CropDialogs : IAIToolDialogs {
    void toast(const QString &text) override { shown.append("toast:" + text); }
    void centerToast(const QString &text) override { shown.append("centre:" + text); }
    void showAIFailDialog() override { shown.append("ai_fail"); }
    void showNoControlNetDialog() override { shown.append("no_controlnet"); }
    void showUploadFailDialog() override { shown.append("upload_fail"); }
    QCoro::Task<bool> askCancelGeneration() override
    {
        ++asked;
        co_return true;
    }
    void dismissCancelQuestion() override {}
    QStringList shown;
    int asked = 0;
};

// The main window as the advanced dialog reaches it.
struct RecordingEngineLink : IEngineWindowLink {
    QCoro::Task<bool> checkAIIsGenerating() override { co_return generating; }
    void sendAliLog(const QString &event, const QString &value) override { usage.append(event + ":" + value); }
    void callWindow(int windowId, const QString &method, const Json &) override
    {
        calls.append(QString::number(windowId) + ":" + method);
    }
    bool generating = false;
    QStringList usage;
    QStringList calls;
};

// The window a page logic object minimises and closes, counted.
struct CropWindowHandle : IWindowHandle {
    int windowId() const override { return CropImageBloc::windowId; }
    void focus() override {}
    void close() override { ++closed; }
    void minimize() override { ++minimised; }
    int closed = 0;
    int minimised = 0;
};

// The crop and expand window's logic against the doubles: the plug-in simulator's selection
// exported as the main window exports it for an expand, the web service double as the engine,
// the main window's event service on loopback, on the virtual clock.
class CropWindowFixture : public GenerationFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // The window logic's collaborators, against this fixture's doubles and recorders.
    CropImageBloc::Collaborators collaborators();
    // Makes the window's logic on `params` and `config` and runs its start to its end.
    void openWindow(const Params &params, const PSConfig &config);
    // Exports the selection and opens the window on it.
    void makeWindow();
    // The same on a simulated document of the caller's.
    void makeWindowOn(const SimScene::Document &document);
    // Lays the editor out and drags its right handle outwards by `pixels` editor units.
    void widenFrame(double units = 120);
    // The generate action; true once the run ended (PushImage, or Normal after a failure).
    bool generate(bool isAgain = false);
    bool ended() const;
    std::pair<Params, PSConfig> exportSelection();
    QString historyFile() const;
    QStringList mainWindowUsage() const;
    QString shownToast() const;

    const CropImageState &state() const { return bloc->cropState(); }

    const QRect selection{200, 150, 640, 480};
    FakeMainWindow main;
    std::shared_ptr<PsEventService> service;
    GrpcServer eventServer;
    std::shared_ptr<GrpcWindowChannel> channel;
    std::shared_ptr<CropDialogs> dialogs = std::make_shared<CropDialogs>();
    std::shared_ptr<RecordingCropPorts> ports = std::make_shared<RecordingCropPorts>();
    // The window's screen in place of the recorder, when a test sets it before the window opens.
    std::shared_ptr<ICropWindowPorts> screenPorts;
    std::shared_ptr<RecordingEngineLink> link = std::make_shared<RecordingEngineLink>();
    std::shared_ptr<CropWindowHandle> window = std::make_shared<CropWindowHandle>();
    std::shared_ptr<ExtendImageManager> store;
    std::unique_ptr<QWidget> screen;
    std::shared_ptr<UIX> uix;
    std::shared_ptr<LoadingManager> loading;
    std::unique_ptr<CropImageBloc> bloc;
    int guide = 0;
    // The window's language tables; none: the texts are the keys.
    std::shared_ptr<I18N> texts;
    // The window is frameless with its own resize grips.
    bool grips = false;
};
