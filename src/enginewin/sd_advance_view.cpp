#include "enginewin/sd_advance_view.h"

#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/i18n.h"
#include "engine/stable_diffusion_const.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "enginewin/advance_slider.h"
#include "enginewin/engine_cards.h"
#include "enginewin/sd_advance_bloc.h"
#include "fleet/multi_window_tools.h"
#include "fleet/window_controller.h"
#include "fleet/window_fleet.h"
#include "platform/screen_adapter2.h"
#include "platform/web_launcher.h"
#include "ui/common_tap.h"
#include "ui/dropdown_btn.h"
#include "ui/icon_tap.h"
#include "ui/loading_page_wrapper.h"
#include "ui/picture_icon.h"
#include "ui/rounded_panel.h"
#include "ui/text_controller.h"
#include "ui/text_styles.h"
#include "ui/tip_title.h"
#include "ui/tool_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

int d(double units)
{
    return qRound(sd(units));
}

// Design units: two panels a row, side by side, each half of the window's width.
constexpr double sideMargin = 30;
constexpr double panelWidth = 318;
constexpr double panelGap = 30;
constexpr double boxHeight = 48;
constexpr double rowGap = 22;

const QColor boxColour = QColor::fromRgba(0xFF414141);
const QColor numberBoxColour = QColor::fromRgba(0xFF2E2E2E);
const QColor hintColour = QColor::fromRgba(0xFF8A8A8A);
const QColor dimText = QColor::fromRgba(0xFFB4B4B4);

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

NumberField fieldOf(AdvancedInputType type)
{
    switch (type) {
    case AdvancedInputType::sampling_step:
        return {LangKey::sampling_steps, LangKey::ill_step, 1, 150, 1, 150, "[0-9]{0,3}", "30"};
    case AdvancedInputType::text_strength:
        return {LangKey::text_strength, LangKey::ill_text_strength, 1, 30, 1, 100, "[0-9]{0,2}", "7"};
    case AdvancedInputType::pic_diff:
        break;
    }
    return {LangKey::pic_diff, LangKey::ill_pic_diff, 0.01, 1.0, 0.01, 100, "[0-9.]{0,4}", "0.35"};
}

constexpr AdvancedInputType numberTypes[] = {AdvancedInputType::sampling_step, AdvancedInputType::text_strength,
                                             AdvancedInputType::pic_diff};

QLineEdit *numberInput(const QString &accepts, const QString &hint, Qt::Alignment alignment)
{
    auto *edit = new QLineEdit;
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(accepts), edit));
    edit->setPlaceholderText(hint);
    edit->setAlignment(alignment);
    edit->setFont(Font_Regular_400(Qt::white, 15).font);
    edit->setFrame(false);
    edit->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: white; border: none;"
                                       " padding: 0; selection-background-color: #5A87FE; }"));
    QPalette palette = edit->palette();
    palette.setColor(QPalette::PlaceholderText, hintColour);
    edit->setPalette(palette);
    return edit;
}

// Shows the controller's text in `edit` whenever the logic changes it; what the user types goes to
// the controller through the caller's own connection.
void bind(QLineEdit *edit, const std::shared_ptr<TextController> &controller)
{
    edit->setText(controller->text());
    QObject::connect(controller.get(), &TextController::changed, edit, [edit](const QString &text) {
        if (edit->text() != text)
            edit->setText(text);
    });
}

// A drop-down is made at a fixed size; in the panels it takes the box's width.
void fillWidth(QWidget *dropdown)
{
    dropdown->setMinimumWidth(0);
    dropdown->setMaximumWidth(QWIDGETSIZE_MAX);
    dropdown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QPixmap picture(const I18N &texts, LangImgKey key)
{
    return QPixmap(texts.imgFile(key));
}

} // namespace

SdAdvanceView::SdAdvanceView(SdAdvanceBloc &bloc, std::shared_ptr<WindowController> controller,
                             std::shared_ptr<I18N> texts, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_controller(std::move(controller))
    , m_texts(std::move(texts))
{
    setObjectName(QStringLiteral("sdAdvance"));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor::fromRgba(LoadingPageWrapper::background));
    setPalette(colours);
    m_content = new QWidget;
    m_wrapper = new LoadingPageWrapper(m_content, this);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_wrapper);
    rebuild();

    connect(&m_bloc, &BlocBase::stateChanged, this, &SdAdvanceView::render);
    // The view's start: the window's calls come onto the bus, the main window masks its panel.
    MultiWindowTools::installBusHandler();
    WindowFleet::addListener(this);
    MultiWindowTools::sendEventToMain(QStringLiteral("disable_main_control"));
    render();
}

SdAdvanceView::~SdAdvanceView()
{
    WindowFleet::removeListener(this);
}

AdvanceSlider *SdAdvanceView::slider(AdvancedInputType type) const
{
    return m_numbers.at(type).slider;
}

QLineEdit *SdAdvanceView::input(AdvancedInputType type) const
{
    return m_numbers.at(type).input;
}

QWidget *SdAdvanceView::arrow(AdvancedInputType type, bool up) const
{
    return up ? m_numbers.at(type).up : m_numbers.at(type).down;
}

QWidget *SdAdvanceView::panel(const QString &title, const QString &tip, QWidget *content)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(d(8));
    layout->addWidget(new TipTitle(title, tip, m_texts->imgFile(LangImgKey::ic_tip)));
    layout->addWidget(content);
    // A hidden panel keeps its place, so the other panel of its row does not move.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setRetainSizeWhenHidden(true);
    column->setSizePolicy(policy);
    return column;
}

QWidget *SdAdvanceView::modelBox()
{
    auto *box = new RoundedPanel(boxColour, sd(6));
    box->setFixedHeight(d(boxHeight));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    m_modelHolder = box;
    m_model = nullptr;
    m_modelItems.clear();
    return box;
}

void SdAdvanceView::renderModel()
{
    const SdAdvanceState &state = m_bloc.state();
    const StableDiffusionAdvanceCfg *entry = state.entry();
    if (!state.cfg) {
        if (m_model)
            m_model->hide();
        return;
    }
    QStringList items;
    for (const StableDiffusionModel &model : state.cfg->stableDiffusion.modelList)
        items.append(model.model_name);
    const QString value = entry && entry->model ? *entry->model : StableDiffusionConst::modelList().first();
    if (!m_model || items != m_modelItems) {
        delete m_model;
        SdAdvanceBloc *bloc = &m_bloc;
        m_model = new DropdownBtn(items, panelWidth, boxHeight, 5 * DropdownBtn::entryHeight,
                                  [bloc](const QString &chosen) { bloc->add(ModelOptionEvent{chosen}); }, value);
        m_model->setObjectName(QStringLiteral("modelDropdown"));
        fillWidth(m_model);
        m_modelHolder->layout()->addWidget(m_model);
        m_modelItems = items;
    }
    m_model->setValue(value);
    m_model->show();
}

QWidget *SdAdvanceView::samplerBox()
{
    auto *box = new RoundedPanel(boxColour, sd(6));
    box->setFixedHeight(d(boxHeight));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    SdAdvanceBloc *bloc = &m_bloc;
    m_sampler = new DropdownBtn(StableDiffusionConst::samplingList(), panelWidth, boxHeight, 6 * DropdownBtn::entryHeight,
                                [bloc](const QString &chosen) { bloc->add(SamplingEvent{chosen}); },
                                StableDiffusionConst::samplingList().first());
    m_sampler->setObjectName(QStringLiteral("samplerDropdown"));
    fillWidth(m_sampler);
    layout->addWidget(m_sampler);
    m_samplerHolder = box;
    return box;
}

SdAdvanceView::NumberControls SdAdvanceView::numberPanel(AdvancedInputType type)
{
    const NumberField field = fieldOf(type);
    NumberControls controls;
    auto *box = new RoundedPanel(boxColour, sd(6));
    box->setFixedHeight(d(boxHeight));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(d(14), 0, d(8), 0);
    row->setSpacing(d(12));

    controls.slider = new AdvanceSlider(field.min, field.max, field.divisions);
    SdAdvanceBloc *bloc = &m_bloc;
    connect(controls.slider, &AdvanceSlider::moved, this, [bloc, type](double value) {
        // The difference's stops are hundredths already; read back as two decimals all the same.
        if (type == AdvancedInputType::pic_diff)
            value = QString::number(value, 'f', 2).toDouble();
        bloc->add(SliderEvent{type, value});
    });
    row->addWidget(controls.slider, 1);

    auto *number = new RoundedPanel(numberBoxColour, sd(4));
    number->setFixedSize(d(84), d(34));
    auto *numberRow = new QHBoxLayout(number);
    numberRow->setContentsMargins(d(8), d(2), d(4), d(2));
    numberRow->setSpacing(d(2));
    controls.input = numberInput(QString::fromLatin1(field.accepts), QString::fromLatin1(field.hint), Qt::AlignCenter);
    bind(controls.input, m_bloc.state().controller(type));
    connect(controls.input, &QLineEdit::textEdited, this, [bloc, type, field](const QString &text) {
        bloc->state().controller(type)->setText(text);
        bloc->add(InputChangedEvent{type, text, field.min, field.max, field.step});
    });
    numberRow->addWidget(controls.input, 1);

    auto *arrows = new QWidget;
    auto *column = new QVBoxLayout(arrows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto arrowTap = [this, bloc, type, field](bool up) {
        auto *icon = new PictureIcon(picture(*m_texts, up ? LangImgKey::ic_up : LangImgKey::ic_down), QSize(d(14), d(14)));
        icon->setFixedSize(d(18), d(15));
        auto *tap = new IconTap([bloc, type, field, up] { bloc->add(UpDownButtonEvent{type, up, field.min, field.max, field.step}); },
                                icon);
        tap->setCursor(Qt::PointingHandCursor);
        return tap;
    };
    controls.up = arrowTap(true);
    controls.down = arrowTap(false);
    column->addWidget(controls.up);
    column->addWidget(controls.down);
    numberRow->addWidget(arrows);
    row->addWidget(number);

    controls.panel = panel(m_texts->text(field.title), m_texts->text(field.tip), box);
    return controls;
}

QWidget *SdAdvanceView::seedBox()
{
    auto *box = new RoundedPanel(boxColour, sd(6));
    box->setFixedHeight(d(boxHeight));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(d(14), 0, d(12), 0);
    row->setSpacing(d(10));
    m_seed = numberInput(QStringLiteral("[0-9-]{0,10}"), m_texts->text(LangKey::enter_random_seed),
                         Qt::AlignLeft | Qt::AlignVCenter);
    m_seed->setObjectName(QStringLiteral("seedInput"));
    bind(m_seed, m_bloc.state().seedController);
    SdAdvanceBloc *bloc = &m_bloc;
    connect(m_seed, &QLineEdit::textEdited, this, [bloc](const QString &text) {
        bloc->state().seedController->setText(text);
        bloc->seedTextChanged(text);
    });
    connect(m_seed, &QLineEdit::returnPressed, this, [bloc] { bloc->seedEditingFinished(); });
    row->addWidget(m_seed, 1);

    auto *icon = new PictureIcon(picture(*m_texts, LangImgKey::reset), QSize(d(18), d(20)));
    icon->setFixedSize(d(24), d(26));
    auto *reset = new CommonTap([bloc] { bloc->resetSeed(); }, icon);
    reset->setObjectName(QStringLiteral("seedReset"));
    reset->setToolTip(m_texts->text(LangKey::random_seed_reset));
    reset->setCursor(Qt::PointingHandCursor);
    m_reset = reset;
    row->addWidget(reset);
    return box;
}

QWidget *SdAdvanceView::introductionStrip()
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, d(10), 0, d(16));
    row->addStretch(1);
    auto *pill = new RoundedPanel(QColor::fromRgba(0xFF474747), sd(15));
    pill->setFixedHeight(d(30));
    auto *inside = new QHBoxLayout(pill);
    inside->setContentsMargins(d(16), 0, d(12), 0);
    inside->setSpacing(d(6));
    inside->addWidget(EngineCards::label(m_texts->text(LangKey::advance_introduction), Font_Regular_400(dimText, 13)));
    inside->addWidget(new PictureIcon(picture(*m_texts, LangImgKey::ic_advance_config_tip), QSize(d(14), d(14))));
    row->addWidget(pill);
    row->addStretch(1);
    const QUrl help = EngineCards::helpSection(QStringLiteral("advanced-settings"));
    auto *tap = new CommonTap([help] { WebLauncher().launchWeb(help.toString()); }, strip);
    tap->setObjectName(QStringLiteral("introduction"));
    tap->setCursor(Qt::PointingHandCursor);
    return tap;
}

void SdAdvanceView::rebuild()
{
    // The title bar and every panel are made in the current language.
    m_title = m_texts->text(LangKey::advanced);
    delete m_content->layout();
    qDeleteAll(m_content->findChildren<QWidget *>(Qt::FindDirectChildrenOnly));
    m_numbers.clear();
    auto *page = new QVBoxLayout(m_content);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    SubWindowToolbarOptions options;
    SdAdvanceBloc *bloc = &m_bloc;
    options.callback = [bloc]() { return bloc->closeBySaving(); };
    m_toolbar = ToolBar::subWindowToolbar(m_texts, m_controller, m_title, std::move(options));
    page->addWidget(m_toolbar);
    auto *column = new QVBoxLayout;
    column->setContentsMargins(d(sideMargin), d(20), d(sideMargin), 0);
    column->setSpacing(d(rowGap));
    page->addLayout(column, 1);
    auto addRow = [this, column](QWidget *left, QWidget *right) {
        auto *row = new QHBoxLayout;
        row->setSpacing(d(panelGap));
        row->addWidget(left, 1, Qt::AlignTop);
        row->addWidget(right, 1, Qt::AlignTop);
        column->addLayout(row);
    };
    m_modelPanel = panel(m_texts->text(LangKey::model), m_texts->text(LangKey::ill_model), modelBox());
    addRow(m_modelPanel, panel(m_texts->text(LangKey::sampling_method), m_texts->text(LangKey::ill_sampling), samplerBox()));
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

void SdAdvanceView::render()
{
    const SdAdvanceState &state = m_bloc.state();
    if (m_texts->text(LangKey::advanced) != m_title)
        rebuild();
    m_wrapper->setViewStat(state.viewStat);

    renderModel();
    const StableDiffusionAdvanceCfg *entry = state.entry();
    m_sampler->setVisible(bool(state.cfg));
    m_sampler->setValue(entry && entry->sampling ? *entry->sampling : StableDiffusionConst::samplingList().first());
    for (AdvancedInputType type : numberTypes) {
        const NumberControls &controls = m_numbers[type];
        double value = type == AdvancedInputType::pic_diff ? AdvancedInputTypes::fallback(type) : fieldOf(type).min;
        if (entry)
            value = AdvancedInputTypes::value(*entry, type).value_or(AdvancedInputTypes::fallback(type));
        // A drag in progress keeps its own position; the value shows once it is let go.
        if (!controls.slider->isSliderDown())
            controls.slider->showValue(value);
    }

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
    if (m_bloc.state().dragResizeEnabled)
        sendEvent(WindowResizedEvent{});
}

void SdAdvanceView::onWindowMove()
{
    if (m_bloc.state().dragResizeEnabled)
        m_bloc.refresh();
}
