// CropAdvanceSettings: the expand window's advanced settings, as its advanced dialog edits them.
#pragma once

#include "winkit/advanced_input_type.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class CropImageBloc;
class IEngineWindowLink;
class LoadingManager;
class StableDiffusionAdvanceCfg;
class StableDiffusionGlobalCfg;
class UIX;
struct InputChangedEvent;
struct SliderEvent;
struct UpDownButtonEvent;

// The expand window's advanced settings: the "expand_pic" entry of its engine's configuration, as
// the advanced dialog edits it. Each edit changes the engine's configuration object at once and
// tells the main window ("advanced_changed"); a model pick also switches the service's loaded
// model; the dialog's close icon saves the entry. The window's logic hands it the dialog's events
// and redraws through it.
class CropAdvanceSettings {
public:
    struct Collaborators {
        // Calls to the main window.
        std::shared_ptr<IEngineWindowLink> link;
        std::shared_ptr<UIX> uix;
        std::shared_ptr<LoadingManager> loading;
    };

    CropAdvanceSettings(CropImageBloc &window, Collaborators collaborators);

    // The "expand_pic" entry of `cfg`; one the file lacks gets the defaults, so the dialog has
    // settings to edit (the save then adds them to the file). Null without a configuration.
    static StableDiffusionAdvanceCfg *entryOf(const std::shared_ptr<StableDiffusionGlobalCfg> &cfg);
    // The model for the entry when the service did not say which one it has loaded.
    static QString firstModelName(const StableDiffusionGlobalCfg &cfg);

    QCoro::Task<> setModel(QString model);
    void setSampling(const QString &sampler);
    void sliderChange(const SliderEvent &event);
    void inputChange(const InputChangedEvent &event);
    void upDownChange(const UpDownButtonEvent &event);
    void seedTextChanged(const QString &text);
    void seedEditingFinished();
    void resetSeed();
    // Writes the entry over the engine's configuration file.
    QCoro::Task<> save();

private:
    void tellMainWindow();
    // Stores a whole-number row's value, cut to a whole number, and shows it in the row's box.
    void storeWhole(StableDiffusionAdvanceCfg &settings, AdvancedInputType type, double value);

    CropImageBloc &m_window;
    Collaborators m_c;
};
