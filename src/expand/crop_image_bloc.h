// CropImageBloc: the crop and expand window's logic on the tool windows' generation cycle.
#pragma once

#include "expand/crop_advance_settings.h"
#include "expand/crop_image_events.h"
#include "expand/crop_image_state.h"
#include "expand/i_crop_frame_host.h"
#include "toolwin/base_ai_bloc.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class ExtendImageManager;
class ICropWindowPorts;
class IEngineWindowLink;
class LoadingManager;
class PSClient;
class UIX;

// The crop and expand window's logic (window 60): the expand operation on the shared generation
// cycle, with the editor's geometry as its input; the expand history, from which results are
// inserted into Photoshop, saved and deleted; and the advanced dialog, whose events it hands to
// the window's advanced settings (CropAdvanceSettings, the "expand_pic" entry of its engine).
class CropImageBloc : public BaseAIBloc, public ICropFrameHost {
    Q_OBJECT
public:
    static constexpr int windowId = 60;
    static constexpr int mainWindowId = 0;
    static constexpr int insertSettleMs = 1000;
    static inline const QString insertingText = QStringLiteral("正在插入图层，请稍等");

    struct Collaborators {
        BaseAIBloc::Collaborators cycle;
        std::shared_ptr<ExtendImageManager> store;
        // Places results into Photoshop.
        std::shared_ptr<PSClient> ps;
        // Whether the main window generates, and calls to it (the advanced dialog's changes).
        std::shared_ptr<IEngineWindowLink> link;
        std::shared_ptr<UIX> uix;
        std::shared_ptr<LoadingManager> loading;
        std::shared_ptr<ICropWindowPorts> ports;
        std::function<QCoro::Task<bool>()> dragResizeEnabled;
        // The guide step of the global data file, and its change.
        std::function<int()> userGuide;
        std::function<void(int step)> setUserGuide;
    };

    CropImageBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window, Collaborators collaborators);
    ~CropImageBloc() override;

    const CropImageState &cropState() const { return static_cast<const CropImageState &>(state()); }
    ExtendImageManager &store() const { return *m_c.store; }

    void refresh() override;
    void onDoTaskAgain(bool isAgain) override;
    QCoro::Task<bool> beforeClose() override;

    // The insert controls of the result view and the history tab.
    QCoro::Task<> insertHistoryToPS();
    // After the expand panel's delete question.
    QCoro::Task<> deleteImg(ImageListItem item);
    // The views pick a history tile (or none: the generating tile).
    void selectItem(std::optional<ImageListItem> item);

    // The advanced dialog's seed field, which writes the configuration itself.
    void seedTextChanged(const QString &text);
    void seedEditingFinished();
    void resetSeed();
    // The advanced dialog's close icon: the settings are saved, the flag cleared.
    void closeAdvancedDialogBySaving();

    // ICropFrameHost
    int userGuide() const override;
    void addUserGuide(int steps) override;
    void openHelp() override;

protected:
    QCoro::Task<bool> checkEnv() override;
    bool needCopyFolder(EnumAIState previous) const override;
    QCoro::Task<> preparedGenerate(bool isAgain) override;
    QCoro::Task<> initGenerateConfig(Json &map) override;
    void onGenerateSuc() override;

private:
    CropImageState &crop() { return currentAs<CropImageState>(); }
    QCoro::Task<> init();
    QCoro::Task<> download(ImageListItem item);
    void selectTab(int index);
    void openAdvancedByHotkey();

    Collaborators m_c;
    CropAdvanceSettings m_advanced;
    // An insert is running; shared with the insert's coroutine, which clears it however it ends.
    std::shared_ptr<bool> m_inserting = std::make_shared<bool>(false);
};
