#pragma once

#include "tool_page_fixture.h"

#include "fusion/art_merge_bloc.h"
#include "winkit/save_path_chooser.h"

#include <QStringList>

#include <memory>
#include <optional>

class ArtStyleManager;

// The save dialog: answers `answer` (nothing: cancelled) and keeps the names it offered.
struct SaveDialog : ISavePathChooser {
    QCoro::Task<std::optional<QString>> choose(QString suggestedName) override;
    std::optional<QString> answer;
    QStringList offered;
};

// The art fusion window's logic as the main window opens it on the plug-in simulator's export,
// against the doubles of the tool window fixture.
class ArtMergeFixture : public ToolPageFixture {
protected:
    void TearDown() override;

    // The window with `kind` as the engine and a style picked from disk (no CDN involved) that
    // carries a prompt, started and connected; without `withStyle` no style came (the style list
    // failed to load).
    void makeWindow(AIEngineKind kind = AIEngineKind::stable_diffusion, bool withStyle = true);
    // The style picked from disk that makeWindow gives the window.
    PicItem pickedStyle() const;
    // The generate action; waits for the run to end.
    bool fuse();
    std::string said() const;

    std::shared_ptr<ArtStyleManager> styles;
    std::shared_ptr<SaveDialog> saves = std::make_shared<SaveDialog>();
    std::unique_ptr<ArtMergeBloc> art;
    QStringList storeUsage;
    int topDialogsClosed = 0;
};
