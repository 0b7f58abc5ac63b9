#pragma once

#include "core/lang.h"

#include <QWidget>

#include <memory>

class AdvanceModelChoice;
class AdvanceSlider;
class CropImageBloc;
class DropdownBtn;
class I18N;
class QLineEdit;

// The expand window's advanced dialog (726 x 491 design units, over the window's content): the
// model and sampler, the sampling steps and text strength, and the seed of the "expand_pic"
// settings. Its controls add the settings' events to the window's logic object, which changes the
// engine's configuration at once; the close icon saves it.
class CropAdvanceDialog : public QWidget {
    Q_OBJECT
public:
    CropAdvanceDialog(CropImageBloc &bloc, std::shared_ptr<I18N> texts, QWidget *parent = nullptr);

    DropdownBtn *modelDropdown() const;
    DropdownBtn *samplerDropdown() const { return m_sampler; }
    AdvanceSlider *stepsSlider() const { return m_steps; }
    AdvanceSlider *strengthSlider() const { return m_strength; }
    QLineEdit *stepsInput() const { return m_stepsInput; }
    QLineEdit *strengthInput() const { return m_strengthInput; }
    QLineEdit *seedInput() const { return m_seed; }
    QWidget *closeIcon() const { return m_close; }

private:
    // Makes the dialog's content in the current language.
    void build();
    void render();

    CropImageBloc &m_bloc;
    std::shared_ptr<I18N> m_texts;
    // The language the content was made in.
    Lang m_lang;
    QWidget *m_frame = nullptr;
    AdvanceModelChoice *m_model = nullptr;
    DropdownBtn *m_sampler = nullptr;
    AdvanceSlider *m_steps = nullptr;
    AdvanceSlider *m_strength = nullptr;
    QLineEdit *m_stepsInput = nullptr;
    QLineEdit *m_strengthInput = nullptr;
    QLineEdit *m_seed = nullptr;
    QWidget *m_close = nullptr;
};
