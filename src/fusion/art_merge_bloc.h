#pragma once

#include "core/page_state.h"
#include "fusion/art_merge_events.h"
#include "fusion/art_merge_state.h"
#include "toolwin/base_ai_bloc.h"

#include <functional>
#include <memory>
#include <optional>

class ArtStyleManager;
class ISavePathChooser;
class PSClient;

// The art fusion window's logic: its start, the art fusion entries of the request (the export on
// a canvas of the engine's size, the style picture, the ControlNet model and the two strengths),
// the fusion history after a success, the insert of a result into Photoshop, the save of a result
// to a file, the hover and compare toggles and the close-dialog hot key. The generation itself is
// the shared cycle of the AI tool windows; the style browser (MoreStyleBloc) shares the window's
// ArtStyleManager with it and talks to it over the window's bus.
class ArtMergeBloc : public BaseAIBloc {
public:
    static inline const QString insertingText = QStringLiteral("正在插入图层，请稍等");
    // Photoshop is given this long after an insert before the window is minimised.
    static constexpr int insertSettleMs = 1000;

    struct Collaborators {
        BaseAIBloc::Collaborators cycle;
        std::shared_ptr<ArtStyleManager> styles;
        std::shared_ptr<PSClient> ps;
        std::shared_ptr<ISavePathChooser> savePaths;
        // Closes the window's topmost dialog (the advanced dialog, on the close-dialog hot key).
        std::function<void()> closeTopDialog;
        // Whether the window draws its own resize edges.
        std::function<QCoro::Task<bool>()> isDragResizeEnabled;
        // The number in a suggested file name; a random one when not given.
        std::function<quint32()> randomNumber;
    };

    // The state from the window's launch arguments {"params", "psConfig", "img"}; without them
    // every field keeps its initial value.
    static std::unique_ptr<ArtMergeState> stateFrom(const std::optional<RouteSettings> &route);

    ArtMergeBloc(std::unique_ptr<ArtMergeState> initial, Collaborators collaborators);
    ~ArtMergeBloc() override;

    void refresh() override;

    // Inserts the result picture of the export folder `params` names into Photoshop as a layer;
    // a success minimises the window. A second insert while one runs only shows a toast.
    QCoro::Task<> onDoInsertPsEvents(Params params);

    const ArtMergeState &artState() const { return static_cast<const ArtMergeState &>(state()); }
    // The result the result area shows, which its icons save and compare: a record chosen in the
    // style browser (whichever tab the browser shows), else the generation's result once there
    // is one.
    std::optional<ImageListItem> shownResult() const;
    const std::shared_ptr<ArtStyleManager> &styles() const { return m_a.styles; }
    bool inserting() const { return m_inserting; }

    // The name the save offers: "pixvane_", a number and the extension of `source` with its dot.
    static QString suggestedName(const QString &source, quint32 number);
    // The style's name the usage log carries: the file name of its address without query or
    // extension; "custom_style" for a picture the user picked from disk, whose name is theirs.
    static QString styleLogName(const PicItem &style);

protected:
    // A window opened without an export or without a style has nothing to fuse.
    QCoro::Task<bool> checkEnv() override;
    QCoro::Task<> preparedGenerate(bool isAgain) override;
    QCoro::Task<> initGenerateConfig(Json &map) override;
    void onGenerateSuc() override;
    // The close-dialog hot key closes an open advanced dialog first and keeps the window.
    QCoro::Task<bool> beforeClose() override;

private:
    QCoro::Task<> init();
    QCoro::Task<> download(ImageListItem item);
    void toggle(int ArtMergeState::*flag);

    ArtMergeState &art() { return currentAs<ArtMergeState>(); }

    Collaborators m_a;
    bool m_inserting = false;
    // The user chose a style (from the lists or from disk).
    bool m_styleChosen = false;
};
