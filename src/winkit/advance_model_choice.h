// AdvanceModelChoice: the model drop-down of the advanced settings screens.
#pragma once

#include "ui/controls/rounded_panel.h"

#include <QStringList>

#include <functional>

class DropdownBtn;
class StableDiffusionGlobalCfg;

// The model drop-down of the advanced settings screens (the settings window, the expand window's
// dialog) in its rounded box. Its entries are the models of the service's configuration; a
// drop-down's entries are fixed when it is made, so a changed list makes it again.
class AdvanceModelChoice : public RoundedPanel {
public:
    // `width` and `boxHeight` in design units; `picked` gets the model the user chose.
    AdvanceModelChoice(double width, double boxHeight, std::function<void(const QString &model)> picked,
                       QWidget *parent = nullptr);

    // Null until a configuration was shown.
    DropdownBtn *dropdown() const { return m_dropdown; }
    // The models of `cfg` with `value` chosen; without a configuration the drop-down hides.
    void render(const StableDiffusionGlobalCfg *cfg, const QString &value);

private:
    double m_width;
    double m_boxHeight;
    std::function<void(const QString &)> m_picked;
    DropdownBtn *m_dropdown = nullptr;
    QStringList m_items;
};
