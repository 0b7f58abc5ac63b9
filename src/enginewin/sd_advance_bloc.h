#pragma once

#include "core/base_window_bloc.h"
#include "enginewin/engine_window_services.h"
#include "enginewin/sd_advance_state.h"
#include "winkit/sd_advance_events.h"

#include <memory>

// The logic of the Stable Diffusion advanced settings window (window 20): it edits one operation's
// settings in the current engine's configuration. Each edit changes the engine's own copy at once
// and tells the main window ("advanced_changed"); a model pick also switches the service's loaded
// model. Only the title bar's close icon saves; the close-dialog hot key closes without saving.
class SdAdvanceBloc : public BaseWindowBloc<SdAdvanceState> {
public:
    static constexpr int mainWindowId = 0;

    using Collaborators = EngineWindowServices;

    SdAdvanceBloc(const RouteSettings &route, std::shared_ptr<IWindowHandle> window, Collaborators collaborators);
    ~SdAdvanceBloc() override;

    void refresh() override;

    // The seed input's edits, which the view applies to the state as they come. A text that is a
    // whole number is stored; nothing else is.
    void seedTextChanged(const QString &text);
    // Enter in the seed input: the main window hears of the seed.
    void seedEditingFinished();
    // The reset button: a random seed (-1) again.
    void resetSeed();

    // The close icon: the configuration is written before the window closes.
    QCoro::Task<> closeBySaving();

private:
    QCoro::Task<> init();
    QCoro::Task<> setModel(QString model);
    void setSampling(const QString &sampler);
    void sliderChange(const SliderEvent &event);
    void upDownChange(const UpDownButtonEvent &event);
    void inputChange(const InputChangedEvent &event);
    QCoro::Task<> save();
    void tellMainWindow();

    Collaborators m_c;
    // Each init counts; one that a later init overtook while it waited applies nothing.
    int m_inits = 0;
};
