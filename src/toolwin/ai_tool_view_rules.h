#pragma once

#include "engine/enum_ai_state.h"
#include "model/lang_lookup.h"
#include "winkit/button_rules.h"

#include <QString>

// What the shared views of the AI tool windows show for a generation state, apart from their
// widgets so it is read and tested without a window.
namespace AIToolViewRules {

struct Facts {
    EnumAIState state = EnumAIState::Normal;
    double progress = 0;
    int waitCount = 0;
    // The engine-list entry's kind ("stable_diffusion", "server", "private") and display name;
    // empty without an engine.
    QString engineKind;
    QString engineName;
};

// The queue text: the place in the queue while queued (progress -1), the waiting text of the
// engine while its task waits to start (0), nothing otherwise.
QString sortingText(const Facts &facts, const LangLookup &lang);
// The text under the loading animation.
QString stateText(const Facts &facts, const LangLookup &lang);
// Only the local Stable Diffusion engine reports a progress worth a bar.
bool showsProgressBar(const QString &engineKind);
// The progress as a percentage with one decimal place: 0.375 is "37.5%".
QString percentText(double progress);
// The cancel link and the cancelling button show while the engine works or the task waits.
bool offersCancel(EnumAIState state);

// The generate button: active while nothing runs (a finished result included), grey while the
// request is being prepared, filled with the progress while the engine works.
ButtonRules::ButtonLook buttonLook(EnumAIState state);
QString generateText(EnumAIState state, const LangLookup &lang);

} // namespace AIToolViewRules
