#pragma once

#include "fusion/i_style_browser_ports.h"
#include "fusion/more_style_bloc.h"
#include "net/net_fixture.h"
#include "sd_webui_double.h"

#include <QObject>
#include <QStringList>

#include <memory>

class AIEngineManager;
class AIFactory;
class AIPanelManager;
class ArtStyleManager;
class EngineFileGate;
class PSClient;

// What the style browser asked of its window.
class RecordingBrowserPorts : public QObject, public IStyleBrowserPorts {
    Q_OBJECT
public:
    void toast(const QString &text) override { toasts.append(text); }
    void toast(LangKey text) override { toasts.append(langKeyName(text)); }
    void centerToast(const QString &text) override { toasts.append(QStringLiteral("centre:") + text); }
    void tellMainWindow(const QString &method) override { mainWindow.append(method); }
    void logUsage(const QString &event, const QString &value) override { usage.append(event + ":" + value); }
    QCoro::Task<> openStyleSheet(MoreStyleBloc &bloc) override;
    void closeStyleSheet() override;
    void showAdvancedDialog(MoreStyleBloc &) override { ++advancedDialogs; }
    QCoro::Task<std::optional<QString>> pickPicture() override;

    QStringList toasts;
    QStringList mainWindow;
    QStringList usage;
    int sheetsOpened = 0;
    int sheetsClosed = 0;
    int advancedDialogs = 0;
    // What the next pick answers; the pick waits for answerPick() while `holdPick` is set.
    std::optional<QString> picked;
    bool holdPick = false;
    int picks = 0;
    void answerPick() { emit pickAnswered(); }

signals:
    void sheetClosed();
    void pickAnswered();
};

// The style browser's logic with the window's real store, engine list, engine factory and file
// gate, against the backend and CDN doubles and the Stable Diffusion web service double, on the
// virtual clock. The main window's answer for the style categories is the backend's login data.
class FusionFixture : public NetFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A store on the test's user folder, fetching from the backend double.
    std::shared_ptr<ArtStyleManager> makeStore();
    // The current engine: the web service double, its configuration file written.
    void addEngine();
    // The bloc, started (its init event handled to its end unless not `waitForStart`), with the
    // recording ports or `with`.
    void makeBloc(bool withEngine = true, std::shared_ptr<IStyleBrowserPorts> with = nullptr,
                  std::shared_ptr<PSClient> ps = nullptr, bool waitForStart = true);
    bool pumpUntil(const std::function<bool()> &done, int stepMs = 0);
    // The main window's categories: those of the backend's login data.
    QList<MixType> loginCategories() const;

    QString usrPath;
    std::unique_ptr<SdWebuiDouble> sd;
    QStringList storeUsage;
    std::shared_ptr<ArtStyleManager> styles;
    std::shared_ptr<AIEngineManager> engines;
    std::shared_ptr<AIFactory> factory;
    std::shared_ptr<AIPanelManager> holder;
    std::shared_ptr<EngineFileGate> files;
    std::shared_ptr<RecordingBrowserPorts> ports = std::make_shared<RecordingBrowserPorts>();
    std::unique_ptr<MoreStyleBloc> bloc;
    int categoryQuestions = 0;
};
