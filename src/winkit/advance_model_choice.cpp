// AdvanceModelChoice: the model drop-down of the advanced settings screens.
#include "winkit/advance_model_choice.h"

#include "engine/stable_diffusion_global_cfg.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/dropdown_btn.h"
#include "winkit/advance_controls.h"

#include <QHBoxLayout>

// Just sizes the empty box and keeps the callback. The drop-down itself is made by the first
// render that has a configuration, since its entries come from there.
AdvanceModelChoice::AdvanceModelChoice(double width, double boxHeight, std::function<void(const QString &model)> picked,
                                       QWidget *parent)
    : RoundedPanel(AdvanceControls::boxColour, sd(6), parent)
    , m_width(width)
    , m_boxHeight(boxHeight)
    , m_picked(std::move(picked))
{
    setFixedHeight(DesignPixels::d(boxHeight));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
}

void AdvanceModelChoice::render(const StableDiffusionGlobalCfg *cfg, const QString &value)
{
    if (!cfg) {
        if (m_dropdown)
            m_dropdown->hide();
        return;
    }
    QStringList items;
    for (const StableDiffusionModel &model : cfg->stableDiffusion.modelList)
        items.append(model.model_name);
    // A drop-down is kept while the names and their order stay equal. Otherwise it is deleted at
    // once, so a pointer taken earlier from dropdown() must not be used after such a render.
    if (!m_dropdown || items != m_items) {
        delete m_dropdown;
        m_dropdown = new DropdownBtn(items, m_width, m_boxHeight, 5 * DropdownBtn::entryHeight, m_picked, value);
        m_dropdown->setObjectName(QStringLiteral("modelDropdown"));
        AdvanceControls::fillWidth(m_dropdown);
        layout()->addWidget(m_dropdown);
        m_items = items;
    }
    // Needed for a kept drop-down, which still shows its earlier value; a new one already got it
    // in its constructor.
    m_dropdown->setValue(value);
    m_dropdown->show();
}
