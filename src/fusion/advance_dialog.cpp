/*
 * Shows the advanced settings: three model cards, and a style and a detail strength that can each
 * be set by slider, text field or arrows. The controls send events to the bloc instead of keeping
 * values themselves, and render() copies the bloc's state and the style manager's values back into
 * them. Two flags mark a field that is being typed in, so that render() leaves its text alone.
 * Closing first hands over unfinished typing, then requests the save and finally calls the close
 * callback.
 */
#include "fusion/advance_dialog.h"

#include "core/i18n.h"
#include "core/lang_key.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "fusion/art_style_manager.h"
#include "fusion/fusion_look.h"
#include "fusion/more_style_bloc.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/icon_tap.h"
#include "ui/controls/line_edit_fit.h"
#include "ui/controls/tip_title.h"
#include "ui/web_link_opener.h"
#include "winkit/advance_slider.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

using FusionLook::px;

namespace {

const QColor panelColour = QColor::fromRgba(0xFF2B2B2B);
const QColor cardColour = QColor::fromRgba(0xFF363636);
const QColor fieldColour = QColor::fromRgba(0xFF1F1F1F);
const QColor greyText = QColor::fromRgba(0xFFA8A8A8);
const QColor sliderTrackColour = QColor::fromRgba(0xFF4A4A4A);

QLabel *textLabel(const QString &text, double size, QColor colour, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setFont(FusionLook::font(size));
    // The colour is set on a copy of the label's own palette, which leaves its other colours as
    // they were.
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QLabel *iconLabel(const I18N &texts, LangImgKey key, QSizeF designSize, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    // The picture is requested for the label's pixel ratio, while the label's size below is in
    // scaled design units.
    label->setPixmap(FusionLook::picture(texts, key, designSize, label->devicePixelRatioF()));
    label->setFixedSize(px(designSize.width()), px(designSize.height()));
    return label;
}

QString fieldStyle()
{
    // The colour and the two lengths are filled in by position, so the order of the arg() calls
    // has to follow %1, %2 and %3.
    return QStringLiteral("QLineEdit { background: %1; color: white; border: 1px solid #4A4A4A; border-radius: %2px; "
                          "padding: 0 %3px; }")
        .arg(fieldColour.name())
        .arg(px(4))
        .arg(px(6));
}

// The strength shown in the style field: one decimal place at least ("1.0", "1.25").
QString styleText(double value)
{
    // A whole number would otherwise lose its decimal: 2 becomes "2.0" here.
    if (value == std::trunc(value))
        return QString::number(qint64(value)) + QStringLiteral(".0");
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 shows as "0.3", not
    // "0.30000000000000004".
    return QString::number(value, 'g', 15);
}

} // namespace

// One model card: its picture, name and description; a gradient frame marks the chosen model.
class AdvanceDialog::ModelCard : public QWidget {
public:
    ModelCard(const I18N &texts, LangImgKey picture, LangKey name, LangKey description, QWidget *parent)
        : QWidget(parent)
        , m_nameKey(name)
        , m_aboutKey(description)
    {
        // The design width of 214 less a margin of 8 on either side leaves 198, the width of the
        // picture below.
        setFixedSize(px(214), px(206));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(px(8), px(8), px(8), px(8));
        column->setSpacing(px(6));
        column->addWidget(iconLabel(texts, picture, QSizeF(198, 112), this), 0, Qt::AlignHCenter);
        m_name = textLabel(texts.text(name), 15, Qt::white, this);
        column->addWidget(m_name);
        m_about = textLabel(texts.text(description), 12, greyText, this);
        m_about->setWordWrap(true);
        m_about->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        // The stretch gives the description all the height left under the picture and the name.
        column->addWidget(m_about, 1);
    }
    void retranslate(const I18N &texts)
    {
        m_name->setText(texts.text(m_nameKey));
        m_about->setText(texts.text(m_aboutKey));
    }
    void setChosen(bool chosen)
    {
        // render() calls this for every card on every state change; the test spares a repaint when
        // nothing changed.
        if (chosen == m_chosen)
            return;
        m_chosen = chosen;
        update();
    }
    bool chosen() const { return m_chosen; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // Drawing one pixel inside the widget leaves room for the frame: its pen is two pixels
        // wide and centred on the path, so half of it lies outside the shape.
        const QRectF area = QRectF(rect()).adjusted(1, 1, -1, -1);
        QPainterPath shape;
        shape.addRoundedRect(area, px(8), px(8));
        painter.fillPath(shape, cardColour);
        if (m_chosen) {
            // Cyan to blue, top to bottom.
            QLinearGradient frame(area.topLeft(), area.bottomLeft());
            frame.setColorAt(0, FusionLook::accentStart);
            frame.setColorAt(1, FusionLook::accentEnd);
            painter.setPen(QPen(QBrush(frame), 2));
            painter.drawPath(shape);
        }
    }

private:
    // The keys are kept, not just the texts, so retranslate() can look both up again in another
    // language.
    LangKey m_nameKey;
    LangKey m_aboutKey;
    QLabel *m_name;
    QLabel *m_about;
    bool m_chosen = false;
};

// The bloc is held by reference and must outlive the dialog. The texts in the collaborators are
// used without a null check, while the web opener and the close callback may be missing.
AdvanceDialog::AdvanceDialog(MoreStyleBloc &bloc, Collaborators collaborators, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_c(std::move(collaborators))
    , m_lang(m_c.texts->currentLang())
{
    setObjectName(QStringLiteral("advanceDialog"));
    setFixedSize(px(designWidth), px(designHeight));
    const I18N &texts = *m_c.texts;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(px(24), px(14), px(24), px(20));
    column->setSpacing(px(12));

    auto *titleRow = new QHBoxLayout;
    // This space matches the width of the close icon on the other side, which keeps the title in
    // the middle of the row.
    titleRow->addSpacing(px(20));
    titleRow->addStretch(1);
    m_title = textLabel(texts.text(LangKey::advanced), 18, Qt::white, this);
    titleRow->addWidget(m_title);
    titleRow->addStretch(1);
    m_close = new IconTap([this] { closeAndSave(); }, iconLabel(texts, LangImgKey::ic_close, QSizeF(20, 20)), this);
    m_close->setObjectName(QStringLiteral("advanceClose"));
    titleRow->addWidget(m_close);
    column->addLayout(titleRow);

    m_modelTitle = new TipTitle(texts.text(LangKey::model_select), texts.text(LangKey::ill_detail_strength),
                                texts.imgFile(LangImgKey::ic_tip), this);
    column->addWidget(m_modelTitle);

    auto *cards = new QHBoxLayout;
    cards->setSpacing(px(14));
    // The rows must follow the numeric order of ArtFusionModel, because render() compares the
    // model's integer value with the card's index: value 1 marks the second card.
    const struct {
        ArtFusionModel model;
        LangImgKey picture;
        LangKey name;
        LangKey description;
    } models[] = {
        {ArtFusionModel::Canny, LangImgKey::canny, LangKey::model_canny, LangKey::model_canny_instructions},
        {ArtFusionModel::SoftEdge, LangImgKey::softEdge, LangKey::model_softEdge, LangKey::model_softEdge_instructions},
        {ArtFusionModel::Depth, LangImgKey::depth, LangKey::model_depth, LangKey::model_depth_instructions},
    };
    for (const auto &model : models) {
        auto *card = new ModelCard(texts, model.picture, model.name, model.description, nullptr);
        // The model is copied into the lambda because the table and the loop variable are gone by
        // the time of a tap.
        auto *tap = new CommonTap(
            [this, chosen = model.model] {
                m_bloc.add(SelectModelTypeEvent{chosen});
                // The chosen model is read from the style manager, not from the bloc's state, so
                // the cards are refreshed here without relying on a stateChanged signal.
                render();
            },
            card, this);
        m_cards.append(card);
        cards->addWidget(tap);
    }
    cards->addStretch(1);
    column->addLayout(cards);

    auto *strengths = new QHBoxLayout;
    strengths->setSpacing(px(24));
    strengths->addWidget(strengthRow(false));
    // The row is remembered because render() hides it for models that have no detail strength.
    m_detailRow = strengthRow(true);
    strengths->addWidget(m_detailRow);
    strengths->addStretch(1);
    column->addLayout(strengths);
    column->addStretch(1);

    auto *help = new QWidget(this);
    auto *helpRow = new QHBoxLayout(help);
    helpRow->setContentsMargins(0, 0, 0, 0);
    helpRow->setSpacing(px(6));
    helpRow->addWidget(iconLabel(texts, LangImgKey::ic_advance_config_tip, QSizeF(16, 16), help));
    m_introduction = textLabel(texts.text(LangKey::advance_introduction), 13, greyText, help);
    helpRow->addWidget(m_introduction);
    auto *introduction = new CommonTap(
        [this] {
            // A tap does nothing without an opener or a valid help address.
            if (m_c.web && m_c.help.isValid())
                m_c.web->open(m_c.help);
        },
        help, this);
    introduction->setObjectName(QStringLiteral("introduction"));
    column->addWidget(introduction, 0, Qt::AlignLeft);

    connect(&m_bloc, &BlocBase::stateChanged, this, &AdvanceDialog::render);
    // The signal reports later changes only, so the first values are filled in here. This has to
    // come last, since render() uses the cards and both strength rows.
    render();
}

AdvanceDialog::~AdvanceDialog()
{
    // A dialog deleted while it shows as a window of its own is closed by QWidget's destructor,
    // after this one: the field with the focus loses it then and finishes its editing, which must
    // no longer reach this object.
    for (QLineEdit *field : findChildren<QLineEdit *>())
        field->disconnect(this);
}

double AdvanceDialog::styleAtPosition(int position)
{
    const double value = styleMin + position * (styleMax - styleMin) / styleDivisions;
    // Rounds to one decimal place, so a raw 1.2345 becomes 1.2 and the bloc gets the same tenths
    // that the arrows step by.
    return std::round(value * 10) / 10;
}

int AdvanceDialog::positionOfStyle(double value)
{
    // The inverse of styleAtPosition(): it picks the nearest slider position. The value is not
    // limited here, so one outside the range gives a position outside the slider.
    return int(std::lround((value - styleMin) * styleDivisions / (styleMax - styleMin)));
}

// Builds the title, slider, field and arrows of one strength and stores them in the members for
// that strength. The constructor must run it for both before the first render().
QWidget *AdvanceDialog::strengthRow(bool detail)
{
    const I18N &texts = *m_c.texts;
    auto *row = new QWidget(this);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(8));
    auto *title = new TipTitle(texts.text(detail ? LangKey::detail_strength : LangKey::style_strength),
                               texts.text(detail ? LangKey::ill_detail_strength : LangKey::ill_style_strength),
                               texts.imgFile(LangImgKey::ic_tip), row);
    (detail ? m_detailTitle : m_styleTitle) = title;
    column->addWidget(title);
    auto *line = new QHBoxLayout;
    line->setSpacing(px(10));
    auto *slider = detail ? new AdvanceSlider(detailMin, detailMax, detailDivisions, row)
                          : new AdvanceSlider(styleMin, styleMax, styleDivisions, row);
    slider->setFixedWidth(px(170));
    // The dialog's ground is darker than the settings rows the slider was drawn for.
    slider->setTrackColour(sliderTrackColour);
    auto *field = new QLineEdit(row);
    field->setStyleSheet(fieldStyle());
    field->setFont(FusionLook::font(14));
    QStringList shown;
    if (detail) {
        field->setMaxLength(4);
        field->setPlaceholderText(QStringLiteral("200"));
        shown = LineEditFit::rangeTexts(detailMin, detailMax, 1, [](double value) { return QString::number(qint64(value)); });
    } else {
        field->setMaxLength(3);
        field->setPlaceholderText(QStringLiteral("1.0"));
        // The pattern admits digits and dots but does not prove that the text is a number; "."
        // passes too. The field owns the validator as its parent.
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), field));
        shown = LineEditFit::rangeTexts(styleMin, styleMax, 0.1, styleText);
    }
    // Its design width unless the font needs more for the widest value of its range.
    shown.append(field->placeholderText());
    // The placeholder is measured along with the range because it is what an empty field shows.
    field->setFixedSize(qMax(px(58), LineEditFit::widthToShow(*field, shown)), px(30));
    // The reference names a member, not a local variable, so the lambdas below can go on using it
    // after this method returns.
    bool &editing = detail ? m_detailEditing : m_styleEditing;
    connect(slider, &AdvanceSlider::moved, this, [this, detail, slider, &editing](double value) {
        // The slider's number replaces what was being typed.
        editing = false;
        // The detail strength goes out as the slider reports it; the style strength is recomputed
        // from the position to land on a clean tenth.
        if (detail)
            m_bloc.add(StyleSliderEvent{StyleInputType::detail_strength, value});
        else
            m_bloc.add(StyleSliderEvent{StyleInputType::style_strength, styleAtPosition(slider->value())});
    });
    // Each key sends the text as it stands; the range is held to once the field is left or
    // confirmed, so that "0.5" can be typed through its "0".
    connect(field, &QLineEdit::textEdited, this, [this, detail, &editing](const QString &text) {
        // Qt does not emit textEdited for setText(), so a field filled by render() does not count
        // as being typed in.
        editing = true;
        m_bloc.add(typedEvent(detail, text, false));
    });
    // Qt emits this on Return and again when the field loses the focus; the flag tested in
    // finishTyping() lets the second one pass without an event.
    connect(field, &QLineEdit::editingFinished, this, [this, detail] { finishTyping(detail); });
    auto *arrows = new QVBoxLayout;
    arrows->setSpacing(px(2));
    // A step goes from the number the field shows: what was being typed is taken first.
    const auto stepper = [this, detail](bool isUp) {
        // The inner lambda is the tap handler and holds copies of the direction and the row, so it
        // does not depend on this method's locals.
        return [this, detail, isUp] {
            finishTyping(detail);
            // This event is not sent: it only supplies the type, limits and step for the arrow
            // event, which keeps them in one place. The empty text is unused.
            const StyleInputChangedEvent range = typedEvent(detail, QString(), false);
            m_bloc.add(StyleUpDownButtonEvent{range.type, isUp, range.max, range.min, range.step});
        };
    };
    auto *up = new IconTap(stepper(true), iconLabel(texts, LangImgKey::ic_up, QSizeF(14, 12)), row);
    auto *down = new IconTap(stepper(false), iconLabel(texts, LangImgKey::ic_down, QSizeF(14, 12)), row);
    arrows->addWidget(up);
    arrows->addWidget(down);
    line->addWidget(slider);
    line->addWidget(field);
    line->addLayout(arrows);
    column->addLayout(line);
    // render() and finishTyping() reach the controls of each row through these members.
    if (detail) {
        m_detailSlider = slider;
        m_detailField = field;
        m_detailUp = up;
    } else {
        m_styleSlider = slider;
        m_styleField = field;
        m_styleUp = up;
    }
    return row;
}

// Sends the field's text as a finished entry, or does nothing when the user has not typed since
// the last one. That makes it harmless to call from the arrows, from the field's signal and on
// closing alike.
void AdvanceDialog::finishTyping(bool detail)
{
    bool &editing = detail ? m_detailEditing : m_styleEditing;
    if (!editing)
        return;
    // The flag is cleared before the event goes out, so that a render() triggered by the event may
    // already write the stored number into the field.
    editing = false;
    m_bloc.add(typedEvent(detail, (detail ? m_detailField : m_styleField)->text(), true));
}

// Holds the limits and the step of each strength: 1 for detail, 0.1 for style. `finished` tells a
// keystroke, whose text may be incomplete, from an entry that was left or confirmed.
StyleInputChangedEvent AdvanceDialog::typedEvent(bool detail, const QString &text, bool finished)
{
    if (detail)
        return {StyleInputType::detail_strength, text, detailMax, detailMin, 1, finished};
    return {StyleInputType::style_strength, text, styleMax, styleMin, 0.1, finished};
}

void AdvanceDialog::retranslate()
{
    const I18N &texts = *m_c.texts;
    // Recording the language here stops render() from translating again on its next run.
    m_lang = texts.currentLang();
    m_title->setText(texts.text(LangKey::advanced));
    m_modelTitle->setTexts(texts.text(LangKey::model_select), texts.text(LangKey::ill_detail_strength));
    m_styleTitle->setTexts(texts.text(LangKey::style_strength), texts.text(LangKey::ill_style_strength));
    m_detailTitle->setTexts(texts.text(LangKey::detail_strength), texts.text(LangKey::ill_detail_strength));
    // The cast relies on the constructor putting nothing but ModelCard objects into this list.
    for (QWidget *card : std::as_const(m_cards))
        static_cast<ModelCard *>(card)->retranslate(texts);
    m_introduction->setText(texts.text(LangKey::advance_introduction));
}

// Brings every control in line with the current values. It runs after each reported state change,
// so it must work at any moment, including in the middle of typing.
void AdvanceDialog::render()
{
    const MoreStyleState &state = m_bloc.state();
    // The browser's logic refreshes after a language change.
    if (m_c.texts->currentLang() != m_lang)
        retranslate();
    const ArtStyleManager &styles = *m_bloc.styles();
    // The card's index stands for the model's enum value, as laid down by the table in the
    // constructor.
    for (int i = 0; i < m_cards.size(); ++i)
        static_cast<ModelCard *>(m_cards[i])->setChosen(int(styles.fusionModel) == i);
    // The detail strength is offered for the Canny model alone; its controls stay alive while
    // hidden and are still updated below.
    m_detailRow->setVisible(styles.fusionModel == ArtFusionModel::Canny);

    // A field being typed in keeps what the user typed ("1." is on its way to "1.5"); it shows
    // the stored number again once it is left or confirmed.
    const std::optional<double> weight = styles.weight;
    // Without a stored weight the slider stands at 1.0 and the field is left empty, so its "1.0"
    // placeholder shows the same number.
    m_styleSlider->showValue(weight.value_or(1.0));
    if (!m_styleEditing)
        m_styleField->setText(weight ? styleText(*weight) : QString());

    // There are no settings while the state has no engine configuration. The cast is unchecked, so
    // a configuration present here must be a StableDiffusionGlobalCfg.
    const StableDiffusionAdvanceCfg *settings =
        state.engineConfig ? static_cast<const StableDiffusionGlobalCfg &>(*state.engineConfig).advanced(state.curOperate)
                           : nullptr;
    // A detail strength set for the current operation wins, even when it is 0; otherwise the style
    // manager's value is used.
    const qint64 detail = settings && settings->detail_strength ? *settings->detail_strength : styles.detail;
    m_detailSlider->showValue(double(detail));
    // The field takes its text from the state and not from the number above, so the bloc decides
    // how the value is written.
    if (!m_detailEditing)
        m_detailField->setText(state.detailText);
}

void AdvanceDialog::closeAndSave()
{
    // What is being typed counts; the configuration then holds the strengths set here, for the
    // next window to read.
    finishTyping(false);
    // Both fields are finished before the save event, because that event carries no values and can
    // only cover what the bloc has already received.
    finishTyping(true);
    m_bloc.add(SaveAdvancedEvent{});
    // The flag lives in the shared style manager and is cleared whether or not a close callback
    // was given.
    m_bloc.styles()->dialogOpen = false;
    // The callback comes last, so nothing in this method touches the dialog after it has run.
    if (m_c.close)
        m_c.close();
}

// Paints the rounded panel behind the controls; the corners outside the curve are not filled here.
void AdvanceDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), px(12), px(12));
    painter.fillPath(shape, panelColour);
}

#include "moc_advance_dialog.cpp"
