/*
 * Builds the rows of the advanced settings: titled panels, the sampler box, number rows and the
 * seed row. Text travels both ways through a TextController: bind copies its changes into the line
 * edit, and a user's edit is written back to it before the caller's typed action runs. Slider
 * moves, arrow clicks and the reset only call the caller's actions, and the results must come back
 * through the controller or the returned widgets. Each row function returns a struct of plain
 * pointers whose box is the widget to place; the others live inside it.
 */
#include "winkit/advance_controls.h"

#include "core/i18n.h"
#include "core/text_controller.h"
#include "engine/stable_diffusion_const.h"
#include "platform/screen_adapter2.h"
#include "platform/web_launcher.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/dropdown_btn.h"
#include "ui/controls/icon_tap.h"
#include "ui/controls/line_edit_fit.h"
#include "ui/controls/rounded_panel.h"
#include "ui/controls/tip_title.h"
#include "ui/pictures/picture_icon.h"
#include "ui/text_styles.h"
#include "winkit/advance_slider.h"
#include "winkit/advanced_input_type.h"
#include "winkit/kit_labels.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

using DesignPixels::d;

// The characters a seed may take: digits and a minus sign.
constexpr int seedLength = 10;

// The pattern must match the whole text and also has to accept an empty one, so that the user can
// clear the field and see the hint.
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
    // Starts from the palette in force and changes one role, which leaves the other colours alone.
    QPalette palette = edit->palette();
    palette.setColor(QPalette::PlaceholderText, AdvanceControls::hintColour);
    edit->setPalette(palette);
    return edit;
}

// A file that cannot be loaded gives a null pixmap, not an error.
QPixmap picture(const I18N &texts, LangImgKey key)
{
    return QPixmap(texts.imgFile(key));
}

} // namespace

namespace AdvanceControls {

// The pattern limits characters and length, not the value: 999 passes for sampling_step although
// the maximum is 150. Nothing here enforces the range; numberEvents sends min, max and step along
// with each typed text or arrow click for that.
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
    // Stands after the switch so that every path returns a field; pic_diff reaches it through its
    // break.
    return {LangKey::pic_diff, LangKey::ill_pic_diff, 0.01, 1.0, 0.01, 100, "[0-9.]{0,4}", "0.35"};
}

// The controller must not be null, as its text is read at once. The edit is the connection's
// context, so the link ends when either side is destroyed.
void bind(QLineEdit *edit, const std::shared_ptr<TextController> &controller)
{
    edit->setText(controller->text());
    QObject::connect(controller.get(), &TextController::changed, edit, [edit](const QString &text) {
        // setText moves the cursor to the end. If the user types a 2 inside 30, the controller
        // reports 320 back to an edit that already shows 320, and skipping it keeps the cursor
        // where the user is typing.
        if (edit->text() != text)
            edit->setText(text);
    });
}

// A fixed size pins the minimum and the maximum alike, and a size policy cannot override them, so
// both are released first. The height limits are not touched.
void fillWidth(QWidget *dropdown)
{
    dropdown->setMinimumWidth(0);
    dropdown->setMaximumWidth(QWIDGETSIZE_MAX);
    dropdown->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QWidget *panel(const I18N &texts, const QString &title, const QString &tip, QWidget *content)
{
    auto *column = new QWidget;
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(d(8));
    layout->addWidget(new TipTitle(title, tip, texts.imgFile(LangImgKey::ic_tip)));
    layout->addWidget(content);
    // A hidden panel keeps its place, so the other panel of its row does not move.
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    policy.setRetainSizeWhenHidden(true);
    column->setSizePolicy(policy);
    return column;
}

// The sampling list must hold at least one entry, because its first one is taken without a check.
ChoiceRow samplerRow(double width, double boxHeight, std::function<void(const QString &sampler)> picked)
{
    ChoiceRow made;
    auto *box = new RoundedPanel(boxColour, sd(6));
    box->setFixedHeight(d(boxHeight));
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    made.dropdown = new DropdownBtn(StableDiffusionConst::samplingList(), width, boxHeight, 6 * DropdownBtn::entryHeight,
                                    std::move(picked), StableDiffusionConst::samplingList().first());
    made.dropdown->setObjectName(QStringLiteral("samplerDropdown"));
    // From here on the layout decides the drop-down's width in the box; the width it was made with
    // no longer holds it.
    fillWidth(made.dropdown);
    layout->addWidget(made.dropdown);
    made.box = box;
    return made;
}

// The slider, the text and the arrows are not linked to each other here: a slide does not change
// the text, and typing does not move the slider. The caller keeps them in step through the
// actions, the controller and the returned slider.
NumberRow numberRow(AdvancedInputType type, const I18N &texts, const std::shared_ptr<TextController> &controller,
                    NumberActions actions, NumberSizes sizes)
{
    const NumberField field = fieldOf(type);
    NumberRow controls;
    auto *box = new RoundedPanel(boxColour, sd(6));
    box->setFixedHeight(d(sizes.boxHeight));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(d(14), 0, d(8), 0);
    row->setSpacing(d(12));

    controls.slider = new AdvanceSlider(field.min, field.max, field.divisions);
    // An empty action is allowed in each of the three places, so the closures test before they
    // call.
    QObject::connect(controls.slider, &AdvanceSlider::moved, controls.slider, [slid = actions.slid](double value) {
        if (slid)
            slid(value);
    });

    auto *number = new RoundedPanel(numberBoxColour, sd(4));
    // The text is centred in its field: an even margin on both sides leaves the field the most room.
    const QMargins numberMargins(d(4), d(2), d(4), d(2));
    const int arrowsWidth = d(18);
    auto *numberLayout = new QHBoxLayout(number);
    numberLayout->setContentsMargins(numberMargins);
    numberLayout->setSpacing(d(2));
    const QString hint = QString::fromLatin1(field.hint);
    controls.input = numberInput(QString::fromLatin1(field.accepts), hint, Qt::AlignCenter);
    // The box keeps its design width where that holds every value of the range and the hint
    // whole, and grows only by what the font needs beyond it.
    QStringList shown = LineEditFit::rangeTexts(field.min, field.max, field.step,
                                                [type](double value) { return AdvancedInputTypes::text(type, value); });
    shown.append(hint);
    // Measured with the edit's own font and style, so it must come after numberInput has set them.
    const int inputWidth = LineEditFit::widthToShow(*controls.input, shown);
    controls.input->setMinimumWidth(inputWidth);
    // If d() left values unchanged, this would be 4 + inputWidth + 2 + 18 + 4. A text of 50 needs
    // 78 and stays within the default 84, while one of 60 makes the box 88 wide.
    const int boxWidth = numberMargins.left() + inputWidth + numberLayout->spacing() + arrowsWidth + numberMargins.right();
    number->setFixedSize(qMax(d(sizes.numberBox.width()), boxWidth), d(sizes.numberBox.height()));
    bind(controls.input, controller);
    // textEdited fires for the user's edits only, not for setText, so the text bind writes into
    // the field does not come back here as input. The closure also keeps the controller alive as
    // long as the field.
    QObject::connect(controls.input, &QLineEdit::textEdited, controls.input,
                     [controller, typed = actions.typed](const QString &text) {
                         // Stored before the action runs, so an action that reads the controller
                         // finds the new text.
                         controller->setText(text);
                         if (typed)
                             typed(text);
                     });
    numberLayout->addWidget(controls.input, 1);

    auto *arrows = new QWidget;
    arrows->setFixedWidth(arrowsWidth);
    auto *column = new QVBoxLayout(arrows);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Holding texts by reference is fine because arrowTap is called only within this function. The
    // click closure inside outlives it and therefore copies just stepped and up.
    auto arrowTap = [&texts, stepped = actions.stepped, arrowsWidth](bool up) {
        auto *icon = new PictureIcon(picture(texts, up ? LangImgKey::ic_up : LangImgKey::ic_down), QSize(d(14), d(14)));
        // Two arrows of 15 fill the default number box exactly: 34 less the margins of 2 above and
        // below leaves 30.
        icon->setFixedSize(arrowsWidth, d(15));
        auto *tap = new IconTap(
            [stepped, up] {
                if (stepped)
                    stepped(up);
            },
            icon);
        tap->setCursor(Qt::PointingHandCursor);
        return tap;
    };
    controls.up = arrowTap(true);
    controls.down = arrowTap(false);
    column->addWidget(controls.up);
    column->addWidget(controls.down);
    numberLayout->addWidget(arrows);

    if (sizes.sliderWidth > 0) {
        // The slider keeps its design width unless a grown number box needs part of it; the
        // number box stays at the row's right end.
        controls.slider->setMaximumWidth(d(sizes.sliderWidth));
        controls.slider->setMinimumWidth(0);
        // Only the horizontal policy changes; the slider's own vertical one is kept.
        controls.slider->setSizePolicy(QSizePolicy::Expanding, controls.slider->sizePolicy().verticalPolicy());
        row->addWidget(controls.slider, 1);
        // With a stretch of 0 beside the slider's 1, this spacer grows only once the slider has
        // reached its maximum width.
        row->addStretch(0);
    } else {
        row->addWidget(controls.slider, 1);
    }
    row->addWidget(number);
    controls.box = box;
    return controls;
}

// The controller must not be null; the actions may be left empty.
SeedRow seedRow(const I18N &texts, const std::shared_ptr<TextController> &controller, SeedActions actions,
                double boxHeight, double inputWidth)
{
    SeedRow made;
    auto *box = new RoundedPanel(boxColour, sd(6));
    box->setFixedHeight(d(boxHeight));
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(d(14), 0, d(12), 0);
    row->setSpacing(d(10));
    // The last minus in the brackets is a literal character, and it counts towards the ten: a
    // negative seed has nine digits at most. The pattern does not check where the minus stands.
    made.input = numberInput(QStringLiteral("[0-9-]{0,%1}").arg(seedLength), texts.text(LangKey::enter_random_seed),
                             Qt::AlignLeft | Qt::AlignVCenter);
    made.input->setObjectName(QStringLiteral("seedInput"));
    // The widest seeds its characters make, and the hint, show whole at any scale.
    const int needed = LineEditFit::widthToShow(*made.input, {QString(seedLength, QLatin1Char('9')),
                                                              QLatin1Char('-') + QString(seedLength - 1, QLatin1Char('9')),
                                                              made.input->placeholderText()});
    // A given width is a lower bound in practice: 120 with a needed width of 140 gives a fixed
    // 140. Without one the field may grow but not shrink below what it needs.
    if (inputWidth > 0)
        made.input->setFixedWidth(qMax(d(inputWidth), needed));
    else
        made.input->setMinimumWidth(needed);
    bind(made.input, controller);
    QObject::connect(made.input, &QLineEdit::textEdited, made.input, [controller, typed = actions.typed](const QString &text) {
        controller->setText(text);
        if (typed)
            typed(text);
    });
    // An empty text satisfies the validator, so Return in an empty field reaches the action too.
    QObject::connect(made.input, &QLineEdit::returnPressed, made.input, [entered = actions.entered] {
        if (entered)
            entered();
    });
    // Either the field itself stretches or, when its width is fixed, the spacer after it does;
    // both ways the reset icon ends up at the right end.
    row->addWidget(made.input, inputWidth > 0 ? 0 : 1);
    if (inputWidth > 0)
        row->addStretch(1);

    auto *icon = new PictureIcon(picture(texts, LangImgKey::reset), QSize(d(18), d(20)));
    // Larger than its 18 by 20 picture, to give the pointer a wider target.
    icon->setFixedSize(d(24), d(26));
    // Leaves the field alone; a new seed shows up once the action's logic changes the controller's
    // text.
    auto *reset = new CommonTap(
        [reset = actions.reset] {
            if (reset)
                reset();
        },
        icon);
    reset->setObjectName(QStringLiteral("seedReset"));
    reset->setToolTip(texts.text(LangKey::random_seed_reset));
    reset->setCursor(Qt::PointingHandCursor);
    made.reset = reset;
    row->addWidget(reset);
    made.box = box;
    return made;
}

QWidget *introductionStrip(const I18N &texts)
{
    auto *strip = new QWidget;
    auto *row = new QHBoxLayout(strip);
    row->setContentsMargins(0, d(10), 0, d(16));
    // Together with the stretch after the pill, this keeps the pill centred at its natural width.
    row->addStretch(1);
    auto *pill = new RoundedPanel(QColor::fromRgba(0xFF474747), sd(15));
    pill->setFixedHeight(d(30));
    auto *inside = new QHBoxLayout(pill);
    inside->setContentsMargins(d(16), 0, d(12), 0);
    inside->setSpacing(d(6));
    inside->addWidget(KitLabels::label(texts.text(LangKey::advance_introduction), Font_Regular_400(dimText, 13)));
    inside->addWidget(new PictureIcon(picture(texts, LangImgKey::ic_advance_config_tip), QSize(d(14), d(14))));
    row->addWidget(pill);
    row->addStretch(1);
    const QUrl help = KitLabels::helpSection(QStringLiteral("advanced-settings"));
    auto *tap = new CommonTap([help] { WebLauncher().launchWeb(help.toString()); }, strip);
    tap->setObjectName(QStringLiteral("introduction"));
    tap->setCursor(Qt::PointingHandCursor);
    return tap;
}

} // namespace AdvanceControls
