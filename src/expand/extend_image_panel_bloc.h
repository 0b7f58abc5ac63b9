#pragma once

#include "core/base_bloc.h"
#include "core/json_fwd.h"
#include "expand/extend_image_panel_events.h"
#include "expand/extend_image_panel_state.h"

#include <functional>

class CropImageBloc;
class ExtendImageManager;
struct OnMultiWindowEvent;

// The expand panel's logic: the prompt box edits the expand store's texts (which the generation
// reads), the prompt words window is opened on them and its answer taken back, and the history
// strip's hover and scrolling. The window's logic keeps the tab, the selection and the generation.
class ExtendImagePanelBloc : public BaseBloc<ExtendImagePanelState> {
    Q_OBJECT
public:
    static constexpr int promptWordsWindowId = 50;
    // "openFrom" of the prompt words window: the expand panel.
    static constexpr int openFromExpand = 2;
    static constexpr double arrowStep = 600;
    static constexpr double arrowSnap = 50;

    struct Collaborators {
        // Opens the prompt words window with its launch arguments.
        std::function<void(Json arguments)> openPromptWords;
    };

    ExtendImagePanelBloc(CropImageBloc &parent, Collaborators collaborators);

    void refresh() override;

    // The prompt field's text changed (typed).
    void promptChanged(const QString &text);
    // A tap on the positive (false) or negative (true) tab.
    void selectPromptTab(bool negative);
    // The clear icon.
    void clearPrompt();
    // Whether the prompt can be typed or cleared now: not while a picture is fetched or generated.
    bool promptEditable() const;

    // Where a history arrow scrolls the strip from `offset` (the strip's extent ends at
    // `maxExtent`); the caller clamps the result to the strip.
    static double arrowTarget(bool left, double offset, double maxExtent);

private:
    ExtendImageManager &store() const;
    void openPromptWords();
    void takeBackPrompts(const OnMultiWindowEvent &event);
    void showActivePrompt();

    CropImageBloc &m_parent;
    Collaborators m_c;
};
