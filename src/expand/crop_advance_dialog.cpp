/*
 * Shows the expand operation's advanced settings as a fixed-size dialog inside the editor. Build
 * makes the controls and binds the number and seed inputs to the logic object's text controllers;
 * render then puts the configuration's model, sampler and slider values into them. The constructor
 * runs both once, and later state changes run render, which calls build again only when the
 * language has changed. Edits leave as events or calls on the logic object, and the close icon
 * asks it to save and close.
 */
#include "expand/crop_advance_dialog.h"

#include "core/i18n.h"
#include "core/lang_img_key.h"
#include "engine/stable_diffusion_const.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "expand/crop_image_bloc.h"
#include "platform/screen_adapter2.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/dropdown_btn.h"
#include "ui/controls/rounded_panel.h"
#include "ui/pictures/picture_icon.h"
#include "ui/text_styles.h"
#include "winkit/advance_controls.h"
#include "winkit/advance_model_choice.h"
#include "winkit/advance_slider.h"
#include "winkit/kit_labels.h"
#include "winkit/sd_advance_events.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

using DesignPixels::d;

constexpr double dialogWidth = 726;
constexpr double dialogHeight = 491;
constexpr double panelWidth = 340;
constexpr double sideMargin = 15;
constexpr double choiceHeight = 62;
constexpr double numberHeight = 44;
const QColor dialogColour = QColor::fromRgba(0xFF2B2B2B);

// The operation is fixed here, whatever else the state holds. Null means that no configuration is
// loaded yet or that it gave no entry, and render has a default for both.
const StableDiffusionAdvanceCfg *expandEntry(const CropImageState &state)
{
    return state.globalCfg ? state.globalCfg->advanced(AIOperateKey::expand_pic) : nullptr;
}

} // namespace

using namespace AdvanceControls;

// The logic object is kept by reference and must outlive the dialog. Build comes before the
// connection because render expects its controls to exist.
CropAdvanceDialog::CropAdvanceDialog(CropImageBloc &bloc, std::shared_ptr<I18N> texts, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("cropAdvanceDialog"));
    setFixedSize(d(dialogWidth), d(dialogHeight));
    build();
    connect(&m_bloc, &BlocBase::stateChanged, this, &CropAdvanceDialog::render);
    render();
}

// Replaces the frame and every control pointer, but sets no model, sampler or slider value, so a
// render has to follow.
void CropAdvanceDialog::build()
{
    // A language change makes the content again, as the settings window's is: every control
    // shows what the logic's text controllers hold.
    m_lang = m_texts->currentLang();
    if (m_frame) {
        // Deletion waits for the event loop, because the state change that led here may have come
        // from a control inside this very frame. Until then the old frame is still a child, so it
        // is hidden to keep it from showing beside the new one.
        m_frame->hide();
        m_frame->deleteLater();
    }
    auto *frame = new RoundedPanel(dialogColour, sd(10), this);
    m_frame = frame;
    // No layout holds the frame, so it is sized by hand; once is enough, as the dialog's size is
    // fixed.
    frame->setGeometry(rect());
    auto *page = new QVBoxLayout(frame);
    // Two columns of 340 in 726: the margins leave a gap between them about as wide as themselves.
    page->setContentsMargins(d(sideMargin), 0, d(sideMargin), 0);
    page->setSpacing(d(16));

    // The title bar: 30 high, the dialog's name in its middle, the close icon at its right.
    auto *title = new QWidget;
    title->setFixedHeight(d(30));
    auto *titleRow = new QHBoxLayout(title);
    titleRow->setContentsMargins(0, d(6), 0, 0);
    titleRow->setSpacing(0);
    // As wide as the close icon on the other side, so the name is centred on the whole bar and not
    // just on the space left of the icon.
    titleRow->addSpacing(d(18));
    auto *name = KitLabels::label(m_texts->text(LangKey::advanced), Font_Medium_500(Qt::white, 16));
    name->setObjectName(QStringLiteral("advancedTitle"));
    name->setAlignment(Qt::AlignCenter);
    titleRow->addWidget(name, 1);
    auto *closeIcon = new PictureIcon(QPixmap(m_texts->imgFile(LangImgKey::ic_close)), QSize(d(18), d(18)));
    CropImageBloc *logic = &m_bloc;
    auto *close = new CommonTap([logic] { logic->closeAdvancedDialogBySaving(); }, closeIcon);
    close->setObjectName(QStringLiteral("advancedClose"));
    close->setCursor(Qt::PointingHandCursor);
    m_close = close;
    titleRow->addWidget(close);
    page->addWidget(title);

    // Places one or two panels of fixed width. The stretch between them takes what remains: 726
    // less two margins of 15 and two panels of 340 leaves 16.
    auto addRow = [page](QWidget *left, QWidget *right) {
        auto *row = new QHBoxLayout;
        row->setSpacing(0);
        left->setFixedWidth(d(panelWidth));
        row->addWidget(left, 0, Qt::AlignTop);
        row->addStretch(1);
        if (right) {
            right->setFixedWidth(d(panelWidth));
            row->addWidget(right, 0, Qt::AlignTop);
        } else {
            // An empty space of a panel's width stands in for the missing one, so a lone left
            // panel lines up with those above.
            row->addSpacing(d(panelWidth));
        }
        page->addLayout(row);
    };

    m_model = new AdvanceModelChoice(panelWidth, choiceHeight,
                                     [logic](const QString &chosen) { logic->add(ModelOptionEvent{chosen}); });
    const ChoiceRow sampler = samplerRow(panelWidth, choiceHeight, [logic](const QString &chosen) { logic->add(SamplingEvent{chosen}); });
    m_sampler = sampler.dropdown;
    addRow(panel(*m_texts, m_texts->text(LangKey::model), m_texts->text(LangKey::ill_model), m_model),
           panel(*m_texts, m_texts->text(LangKey::sampling_method), m_texts->text(LangKey::ill_sampling), sampler.box));

    const CropImageState &state = m_bloc.cropState();
    // Both number rows share these sizes and differ only in type and text controller. The lambda
    // captures by reference, which is fine because it is used only within this call.
    auto number = [&](AdvancedInputType type, const std::shared_ptr<TextController> &controller) {
        NumberSizes sizes;
        sizes.boxHeight = numberHeight;
        sizes.numberBox = QSizeF(56, 29);
        sizes.sliderWidth = 242;
        return numberRow(type, *m_texts, controller, numberEvents(m_bloc, type), sizes);
    };
    const NumberRow steps = number(AdvancedInputType::sampling_step, state.samplingStepEditCtrl);
    const NumberRow strength = number(AdvancedInputType::text_strength, state.textStrengthEditCtrl);
    // Only the sliders need a push from render; the inputs follow their text controllers, and
    // their pointers are kept for access.
    m_steps = steps.slider;
    m_strength = strength.slider;
    m_stepsInput = steps.input;
    m_strengthInput = strength.input;
    const NumberField stepsField = fieldOf(AdvancedInputType::sampling_step);
    const NumberField strengthField = fieldOf(AdvancedInputType::text_strength);
    addRow(panel(*m_texts, m_texts->text(stepsField.title), m_texts->text(stepsField.tip), steps.box),
           panel(*m_texts, m_texts->text(strengthField.title), m_texts->text(strengthField.tip), strength.box));

    const SeedRow seed = seedRow(*m_texts, state.randomSeedCtrl, seedCalls(m_bloc), choiceHeight, 150);
    m_seed = seed.input;
    addRow(panel(*m_texts, m_texts->text(LangKey::random_seed), m_texts->text(LangKey::ill_random_seed), seed.box), nullptr);

    page->addStretch(1);
    page->addWidget(introductionStrip(*m_texts));
    // A child added to a parent that is already visible stays hidden until it is shown, which is
    // the case when a language change rebuilds an open dialog.
    frame->show();
}

DropdownBtn *CropAdvanceDialog::modelDropdown() const
{
    return m_model->dropdown();
}

// Brings the controls in line with the state without changing it, so it can run after any state
// change.
void CropAdvanceDialog::render()
{
    // Has to come first: build replaces the pointers used below. It also records the language, so
    // the next render does not build again.
    if (m_texts->currentLang() != m_lang)
        build();
    const CropImageState &state = m_bloc.cropState();
    const StableDiffusionAdvanceCfg *entry = expandEntry(state);
    // An empty stored model name counts as none here, and the first model of the list is shown for
    // it.
    m_model->render(state.globalCfg.get(), entry && entry->model && !entry->model->isEmpty()
                                               ? *entry->model
                                               : StableDiffusionConst::modelList().first());
    // With no configuration there is no sampler to choose, so the dropdown is hidden. Otherwise
    // the value is set before it is shown, so it does not appear with an old one.
    if (!state.globalCfg) {
        m_sampler->hide();
    } else {
        m_sampler->setValue(entry && entry->sampling ? *entry->sampling : StableDiffusionConst::samplingList().first());
        m_sampler->show();
    }
    // A drag in progress keeps its own position; the value shows once it is let go.
    const auto show = [entry](AdvanceSlider *slider, AdvancedInputType type) {
        // Without an entry both sliders stand at 1; with one, a setting that has no stored value
        // shows its type's fallback.
        if (!slider->isSliderDown())
            slider->showValue(entry ? AdvancedInputTypes::value(*entry, type).value_or(AdvancedInputTypes::fallback(type)) : 1);
    };
    show(m_steps, AdvancedInputType::sampling_step);
    show(m_strength, AdvancedInputType::text_strength);
}

#include "moc_crop_advance_dialog.cpp"
