/*
 * Draws the advanced settings window and keeps it in step with its logic object. The constructor
 * builds the controls and then connects to the state signal; from then on each change runs a
 * render, which pushes the configuration's values into the existing controls. User input travels
 * the other way, as events or calls on the logic object, so the view never writes a setting
 * itself. The number and seed inputs are bound to text controllers held by the state, which is why
 * render sets only the dropdowns and sliders.
 */
#include "enginewin/sd_advance_view.h"

#include "core/error_guard.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "core/text_controller.h"
#include "engine/stable_diffusion_const.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "enginewin/engine_cards.h"
#include "enginewin/sd_advance_bloc.h"
#include "fleet/multi_window_tools.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "hotkey/hot_key_tools.h"
#include "platform/screen_adapter2.h"
#include "platform/web_launcher.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/dropdown_btn.h"
#include "ui/controls/icon_tap.h"
#include "ui/controls/rounded_panel.h"
#include "ui/controls/tip_title.h"
#include "ui/loading/loading_page_wrapper.h"
#include "ui/pictures/picture_icon.h"
#include "ui/text_styles.h"
#include "ui/window/tool_bar.h"
#include "winkit/advance_controls.h"
#include "winkit/advance_model_choice.h"
#include "winkit/advance_slider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

using DesignPixels::d;

// Design units: two panels a row, side by side, each half of the window's width.
constexpr double sideMargin = 30;
// Two panels, the gap and both margins add up to 726: 30 + 318 + 30 + 318 + 30. This width goes
// only to the model and sampler boxes; the panels themselves share the row by stretch.
constexpr double panelWidth = 318;
constexpr double panelGap = 30;
constexpr double boxHeight = 48;
constexpr double rowGap = 22;

// The number settings that rebuild and render loop over. A type left out here would have no entry
// in m_numbers after a rebuild, and the accessors that use at() would throw for it.
constexpr AdvancedInputType numberTypes[] = {AdvancedInputType::sampling_step, AdvancedInputType::text_strength,
                                             AdvancedInputType::pic_diff};

using namespace AdvanceControls;

} // namespace

SdAdvanceView::SdAdvanceView(SdAdvanceBloc &bloc, std::shared_ptr<WindowController> controller,
                             std::shared_ptr<I18N> texts, std::shared_ptr<const WebLinkOpener> web, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_controller(std::move(controller))
    , m_texts(std::move(texts))
    , m_web(std::move(web))
{
    setObjectName(QStringLiteral("sdAdvance"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(LoadingPageWrapper::background));
    setPalette(colours);
    // The content must exist before rebuild, which fills it in place; the wrapper around it is
    // made once and survives every language change.
    m_content = new QWidget;
    m_wrapper = new LoadingPageWrapper(m_content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_wrapper);
    rebuild();

    // Connected after rebuild because render uses the control pointers without null checks.
    // Changes made earlier raise no call here, so the constructor ends with a render of its own.
    connect(&m_bloc, &BlocBase::stateChanged, this, &SdAdvanceView::render);
    // The view's start: the window's calls come onto the bus, the main window masks its panel,
    // and the window's hot keys reach its logic (Esc closes it without saving).
    MultiWindowTools::installBusHandler();
    // The fleet is handed this object itself, so the destructor has to take it off again before
    // the view is gone.
    WindowFleet::addListener(this);
    MultiWindowTools::sendEventToMain(QStringLiteral("disable_main_control"));
    ErrorGuard::spawn("hot keys", [] { return HotKeyTools::registerHotkeys(); });
    render();
}

SdAdvanceView::~SdAdvanceView()
{
    WindowFleet::removeListener(this);
    ErrorGuard::spawn("hot keys", [] { return HotKeyTools::unregisterAll(); });
}

// Throws std::out_of_range for a type that has no panel. The pointer is good only until the next
// rebuild, so callers should ask again rather than keep it.
AdvanceSlider *SdAdvanceView::slider(AdvancedInputType type) const
{
    return m_numbers.at(type).slider;
}

QLineEdit *SdAdvanceView::input(AdvancedInputType type) const
{
    return m_numbers.at(type).input;
}

DropdownBtn *SdAdvanceView::modelDropdown() const
{
    return m_model->dropdown();
}

QWidget *SdAdvanceView::arrow(AdvancedInputType type, bool up) const
{
    return up ? m_numbers.at(type).up : m_numbers.at(type).down;
}

QWidget *SdAdvanceView::panel(const QString &title, const QString &tip, QWidget *content)
{
    // Qualified because the member of the same name hides the free function; the member only adds
    // the texts.
    return AdvanceControls::panel(*m_texts, title, tip, content);
}

QWidget *SdAdvanceView::modelBox()
{
    // The callback captures the logic object and not the view, so that object has to outlive the
    // control. The page sees to this by deleting the view first.
    SdAdvanceBloc *bloc = &m_bloc;
    m_model = new AdvanceModelChoice(panelWidth, boxHeight, [bloc](const QString &chosen) { bloc->add(ModelOptionEvent{chosen}); });
    return m_model;
}

// Without a configuration, or with no model stored for the operation, the first model of the list
// is shown. This is display only: nothing is written to the configuration.
void SdAdvanceView::renderModel()
{
    const SdAdvanceState &state = m_bloc.state();
    const StableDiffusionAdvanceCfg *entry = state.entry();
    m_model->render(state.cfg.get(), entry && entry->model ? *entry->model : StableDiffusionConst::modelList().first());
}

QWidget *SdAdvanceView::samplerBox()
{
    SdAdvanceBloc *bloc = &m_bloc;
    const ChoiceRow row = samplerRow(panelWidth, boxHeight, [bloc](const QString &chosen) { bloc->add(SamplingEvent{chosen}); });
    m_sampler = row.dropdown;
    return row.box;
}

// Makes one number setting's controls inside a titled panel. The input is bound to the state's own
// text controller, so typed text survives a rebuild, and the returned pointers let render reach
// the slider later.
SdAdvanceView::NumberControls SdAdvanceView::numberPanel(AdvancedInputType type)
{
    const NumberField field = fieldOf(type);
    NumberSizes sizes;
    sizes.boxHeight = boxHeight;
    const NumberRow row = numberRow(type, *m_texts, m_bloc.state().controller(type), numberEvents(m_bloc, type), sizes);
    NumberControls controls;
    controls.slider = row.slider;
    controls.input = row.input;
    controls.up = row.up;
    controls.down = row.down;
    controls.panel = panel(m_texts->text(field.title), m_texts->text(field.tip), row.box);
    return controls;
}

QWidget *SdAdvanceView::seedBox()
{
    const SeedRow row = seedRow(*m_texts, m_bloc.state().seedController, seedCalls(m_bloc), boxHeight);
    m_seed = row.input;
    m_reset = row.reset;
    return row.box;
}

QWidget *SdAdvanceView::introductionStrip()
{
    return AdvanceControls::introductionStrip(*m_texts, m_web);
}

// Throws away the whole content and makes it again, which replaces every control pointer the class
// keeps. Texts are read only while the controls are made, so a language change needs this full
// pass; render must follow to put the values back.
void SdAdvanceView::rebuild()
{
    // The title bar and every panel are made in the current language.
    m_title = m_texts->text(LangKey::advanced);
    // A widget accepts a new layout only once the old one is gone. Deleting a layout leaves its
    // widgets alive, so they are deleted separately below; on the first run there is neither.
    delete m_content->layout();
    // Direct children are enough, since each takes its own descendants with it. A recursive list
    // would hold widgets already deleted along with their parents.
    qDeleteAll(m_content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_numbers.clear();
    auto *page = new QVBoxLayout(m_content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    SubWindowToolbarOptions options;
    SdAdvanceBloc *bloc = &m_bloc;
    // Handing over the saving close is what makes the title bar's icon write the configuration
    // first.
    options.callback = [bloc]() { return bloc->closeBySaving(); };
    m_toolbar = ToolBar::subWindowToolbar(m_texts, m_controller, m_title, std::move(options));
    page->addWidget(m_toolbar);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(d(sideMargin), d(20), d(sideMargin), 0);
    column->setSpacing(d(rowGap));
    page->addLayout(column, 1);
    // Equal stretch gives both panels the same width, and top alignment keeps their titles level
    // when their heights differ.
    auto addRow = [this, column](QWidget *left, QWidget *right) {
        auto *row = new QHBoxLayout;
        row->setSpacing(d(panelGap));
        row->addWidget(left, 1, Qt::AlignTop);
        row->addWidget(right, 1, Qt::AlignTop);
        column->addLayout(row);
    };
    m_modelPanel = panel(m_texts->text(LangKey::model), m_texts->text(LangKey::ill_model), modelBox());
    addRow(m_modelPanel, panel(m_texts->text(LangKey::sampling_method), m_texts->text(LangKey::ill_sampling), samplerBox()));
    // All three are made before any is placed, because the picture difference panel goes into the
    // last row, beside the seed.
    for (AdvancedInputType type : numberTypes)
        m_numbers[type] = numberPanel(type);
    addRow(m_numbers[AdvancedInputType::sampling_step].panel, m_numbers[AdvancedInputType::text_strength].panel);
    m_seedPanel = panel(m_texts->text(LangKey::random_seed), m_texts->text(LangKey::ill_random_seed), seedBox());
    m_picDiffPanel = m_numbers[AdvancedInputType::pic_diff].panel;
    addRow(m_seedPanel, m_picDiffPanel);
    column->addStretch(1);
    m_introduction = introductionStrip();
    page->addWidget(m_introduction);
}

// Runs on every state change and can be repeated freely: it reads the state and sets the controls
// from it.
void SdAdvanceView::render()
{
    const SdAdvanceState &state = m_bloc.state();
    // The title's text serves as the sign of a language change. Rebuilding comes first so that the
    // values below land in the new controls.
    if (m_texts->text(LangKey::advanced) != m_title)
        rebuild();
    m_wrapper->setViewStat(state.viewStat);

    renderModel();
    const StableDiffusionAdvanceCfg *entry = state.entry();
    // The sampler stays hidden until a configuration has been read.
    m_sampler->setVisible(bool(state.cfg));
    m_sampler->setValue(entry && entry->sampling ? *entry->sampling : StableDiffusionConst::samplingList().first());
    for (AdvancedInputType type : numberTypes) {
        const NumberControls &controls = m_numbers[type];
        // Three cases: with no configuration entry, picture difference shows its fallback and the
        // others their minimum; with an entry, the stored value is shown, or the type's fallback
        // if none is stored.
        double value = type == AdvancedInputType::pic_diff ? AdvancedInputTypes::fallback(type) : fieldOf(type).min;
        if (entry)
            value = AdvancedInputTypes::value(*entry, type).value_or(AdvancedInputTypes::fallback(type));
        // A drag in progress keeps its own position; the value shows once it is let go.
        if (!controls.slider->isSliderDown())
            controls.slider->showValue(value);
    }

    // The operation decides the last row. Art fusion hides both panels, similarity graph and
    // repaint show both, and any other operation shows the seed alone.
    const bool fusion = state.curOperate == AIOperateKey::art_fusion;
    const bool withDifference = state.curOperate == AIOperateKey::similarity_graph || state.curOperate == AIOperateKey::repaint;
    m_seedPanel->setVisible(!fusion);
    m_picDiffPanel->setVisible(withDifference);
}

void SdAdvanceView::onWindowFocus()
{
    MultiWindowTools::sendEventToMain(QStringLiteral("multi_window_onfocus"));
}

void SdAdvanceView::onWindowResized()
{
    // Resizes and moves are passed on only while the state allows drag resizing, which is off by
    // default.
    if (m_bloc.state().dragResizeEnabled)
        sendEvent(WindowResizedEvent{});
}

void SdAdvanceView::onWindowMove()
{
    if (m_bloc.state().dragResizeEnabled)
        m_bloc.refresh();
}

#include "moc_sd_advance_view.cpp"
