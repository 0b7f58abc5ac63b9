#pragma once

#include "core/lang_key.h"
#include "winkit/advanced_input_type.h"
#include "winkit/sd_advance_events.h"

#include <QColor>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>

class AdvanceSlider;
class DropdownBtn;
class I18N;
class QLineEdit;
class QWidget;
class TextController;
class WebLinkOpener;

// The controls the advanced settings screens share (the settings window, the expand window's
// dialog): titled panels, the number rows (a slider and a box with arrows) and the seed row. They
// show the screen's text controllers and report the user's input through the caller's actions.
namespace AdvanceControls {

inline const QColor boxColour = QColor::fromRgba(0xFF414141);
inline const QColor numberBoxColour = QColor::fromRgba(0xFF2E2E2E);
inline const QColor hintColour = QColor::fromRgba(0xFF8A8A8A);
inline const QColor dimText = QColor::fromRgba(0xFFB4B4B4);

// The range, step, slider stops and accepted characters of a number input.
struct NumberField {
    LangKey title;
    LangKey tip;
    double min;
    double max;
    double step;
    int divisions;
    const char *accepts;
    const char *hint;
};
NumberField fieldOf(AdvancedInputType type);

// Shows the controller's text in `edit` whenever the logic changes it.
void bind(QLineEdit *edit, const std::shared_ptr<TextController> &controller);
// A drop-down is made at a fixed size; in the panels it takes the box's width.
void fillWidth(QWidget *dropdown);
// A title with its tip over `content`.
QWidget *panel(const I18N &texts, const QString &title, const QString &tip, QWidget *content);

struct ChoiceRow {
    QWidget *box = nullptr;
    DropdownBtn *dropdown = nullptr;
};
// A rounded box with the sampler drop-down at its width (`width` and `boxHeight` in design units).
ChoiceRow samplerRow(double width, double boxHeight, std::function<void(const QString &sampler)> picked);

struct NumberActions {
    std::function<void(double value)> slid;
    std::function<void(const QString &text)> typed;
    std::function<void(bool up)> stepped;
};
// A number row's actions as the events of a screen's logic (both screens' logic objects take the
// same events).
template<typename Logic>
NumberActions numberEvents(Logic &logic, AdvancedInputType type)
{
    const NumberField field = fieldOf(type);
    Logic *target = &logic;
    NumberActions actions;
    actions.slid = [target, type](double value) {
        // The difference's stops are hundredths already; read back as two decimals all the same.
        if (type == AdvancedInputType::pic_diff)
            value = QString::number(value, 'f', 2).toDouble();
        target->add(SliderEvent{type, value});
    };
    actions.typed = [target, type, field](const QString &text) {
        target->add(InputChangedEvent{type, text, field.min, field.max, field.step});
    };
    actions.stepped = [target, type, field](bool up) {
        target->add(UpDownButtonEvent{type, up, field.min, field.max, field.step});
    };
    return actions;
}
struct NumberSizes {
    double boxHeight = 48;
    QSizeF numberBox{84, 34};
    // 0: the slider takes what the box leaves.
    double sliderWidth = 0;
};
struct NumberRow {
    QWidget *box = nullptr;
    AdvanceSlider *slider = nullptr;
    QLineEdit *input = nullptr;
    QWidget *up = nullptr;
    QWidget *down = nullptr;
};
// A rounded box with the row's slider and its number box with arrows.
NumberRow numberRow(AdvancedInputType type, const I18N &texts, const std::shared_ptr<TextController> &controller,
                    NumberActions actions, NumberSizes sizes = {});

struct SeedActions {
    std::function<void(const QString &text)> typed;
    std::function<void()> entered;
    std::function<void()> reset;
};
// The seed row's actions as the calls of a screen's logic.
template<typename Logic>
SeedActions seedCalls(Logic &logic)
{
    Logic *target = &logic;
    SeedActions actions;
    actions.typed = [target](const QString &text) { target->seedTextChanged(text); };
    actions.entered = [target] { target->seedEditingFinished(); };
    actions.reset = [target] { target->resetSeed(); };
    return actions;
}
struct SeedRow {
    QWidget *box = nullptr;
    QLineEdit *input = nullptr;
    QWidget *reset = nullptr;
};
// A rounded box with the seed input and its reset icon.
SeedRow seedRow(const I18N &texts, const std::shared_ptr<TextController> &controller, SeedActions actions,
                double boxHeight = 48, double inputWidth = 0);

// The pill that opens the help document's advanced settings section through the window's `web`
// opener.
QWidget *introductionStrip(const I18N &texts, std::shared_ptr<const WebLinkOpener> web);

} // namespace AdvanceControls
