#include "fusion/advance_dialog.h"

#include "core/error_guard.h"
#include "core/i18n.h"
#include "core/lang_key.h"
#include "engine/abs_ai_engine.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "fusion/art_style_manager.h"
#include "fusion/fusion_look.h"
#include "fusion/more_style_bloc.h"
#include "ui/common_tap.h"
#include "ui/icon_tap.h"
#include "ui/tip_title.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

using FusionLook::px;

namespace {

const QColor panelColour = QColor::fromRgba(0xFF2B2B2B);
const QColor cardColour = QColor::fromRgba(0xFF363636);
const QColor fieldColour = QColor::fromRgba(0xFF1F1F1F);
const QColor greyText = QColor::fromRgba(0xFFA8A8A8);

QLabel *textLabel(const QString &text, double size, QColor colour, QWidget *parent = nullptr)
{
    auto *label = new QLabel(text, parent);
    label->setFont(FusionLook::font(size));
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

QLabel *iconLabel(const I18N &texts, LangImgKey key, QSizeF designSize, QWidget *parent = nullptr)
{
    auto *label = new QLabel(parent);
    label->setPixmap(FusionLook::picture(texts, key, designSize, parent ? parent->devicePixelRatioF() : 1.0));
    label->setFixedSize(px(designSize.width()), px(designSize.height()));
    return label;
}

QString sliderStyle()
{
    return QStringLiteral("QSlider::groove:horizontal { height: %1px; background: #4A4A4A; border-radius: %2px; }"
                          "QSlider::sub-page:horizontal { background: qlineargradient(x1:0, y1:0, x2:1, y2:0, "
                          "stop:0 #04F1F4, stop:1 #5A87FE); border-radius: %2px; }"
                          "QSlider::handle:horizontal { background: white; width: %3px; height: %3px; "
                          "margin: -%4px 0; border-radius: %5px; }")
        .arg(px(4))
        .arg(px(2))
        .arg(px(14))
        .arg(px(5))
        .arg(px(7));
}

QString fieldStyle()
{
    return QStringLiteral("QLineEdit { background: %1; color: white; border: 1px solid #4A4A4A; border-radius: %2px; "
                          "padding: 0 %3px; }")
        .arg(fieldColour.name())
        .arg(px(4))
        .arg(px(6));
}

// The strength shown in the style field: one decimal place at least ("1.0", "1.25").
QString styleText(double value)
{
    if (value == std::trunc(value))
        return QString::number(qint64(value)) + QStringLiteral(".0");
    return QString::number(value, 'g', 15);
}

// A field the user is typing in keeps what they typed while it says the stored number: "1." is on
// its way to "1.5" and must not become "1.0". A clamp or an up and down tap changes the number, and
// the field shows the new one.
bool keepsTyping(const QLineEdit *field, std::optional<double> stored)
{
    if (!field->hasFocus())
        return false;
    const QString typed = field->text().trimmed();
    if (typed.isEmpty())
        return true;
    bool number = false;
    const double value = typed.toDouble(&number);
    return number && stored && std::abs(value - *stored) < 1e-9;
}

} // namespace

// One model card: its picture, name and description; a gradient frame marks the chosen model.
class AdvanceDialog::ModelCard : public QWidget {
public:
    ModelCard(const I18N &texts, LangImgKey picture, LangKey name, LangKey description, QWidget *parent)
        : QWidget(parent)
    {
        setFixedSize(px(214), px(206));
        auto *column = new QVBoxLayout(this);
        column->setContentsMargins(px(8), px(8), px(8), px(8));
        column->setSpacing(px(6));
        column->addWidget(iconLabel(texts, picture, QSizeF(198, 112), this), 0, Qt::AlignHCenter);
        column->addWidget(textLabel(texts.text(name), 15, Qt::white, this));
        QLabel *about = textLabel(texts.text(description), 12, greyText, this);
        about->setWordWrap(true);
        about->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        column->addWidget(about, 1);
    }
    void setChosen(bool chosen)
    {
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
    bool m_chosen = false;
};

AdvanceDialog::AdvanceDialog(MoreStyleBloc &bloc, Collaborators collaborators, QWidget *parent)
    : QWidget(parent)
    , m_bloc(bloc)
    , m_c(std::move(collaborators))
{
    setObjectName(QStringLiteral("advanceDialog"));
    setFixedSize(px(designWidth), px(designHeight));
    const I18N &texts = *m_c.texts;

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(px(24), px(14), px(24), px(20));
    column->setSpacing(px(12));

    auto *titleRow = new QHBoxLayout;
    titleRow->addSpacing(px(20));
    titleRow->addStretch(1);
    titleRow->addWidget(textLabel(texts.text(LangKey::advanced), 18, Qt::white, this));
    titleRow->addStretch(1);
    m_close = new IconTap([this] { closeAndSave(); }, iconLabel(texts, LangImgKey::ic_close, QSizeF(20, 20)), this);
    m_close->setObjectName(QStringLiteral("advanceClose"));
    titleRow->addWidget(m_close);
    column->addLayout(titleRow);

    column->addWidget(new TipTitle(texts.text(LangKey::model_select), texts.text(LangKey::ill_detail_strength),
                                   texts.imgFile(LangImgKey::ic_tip), this));

    auto *cards = new QHBoxLayout;
    cards->setSpacing(px(14));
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
        auto *tap = new CommonTap(
            [this, chosen = model.model] {
                m_bloc.add(SelectModelTypeEvent{chosen});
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
    helpRow->addWidget(textLabel(texts.text(LangKey::advance_introduction), 13, greyText, help));
    column->addWidget(new CommonTap(
                          [this] {
                              if (m_c.openHelp)
                                  m_c.openHelp();
                          },
                          help, this),
                      0, Qt::AlignLeft);

    connect(&m_bloc, &BlocBase::stateChanged, this, &AdvanceDialog::render);
    render();
}

AdvanceDialog::~AdvanceDialog() = default;

double AdvanceDialog::styleAtPosition(int position)
{
    const double value = styleMin + position * (styleMax - styleMin) / styleDivisions;
    return std::round(value * 10) / 10;
}

int AdvanceDialog::positionOfStyle(double value)
{
    return int(std::lround((value - styleMin) * styleDivisions / (styleMax - styleMin)));
}

QWidget *AdvanceDialog::strengthRow(bool detail)
{
    const I18N &texts = *m_c.texts;
    auto *row = new QWidget(this);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(px(8));
    column->addWidget(new TipTitle(texts.text(detail ? LangKey::detail_strength : LangKey::style_strength),
                                   texts.text(detail ? LangKey::ill_detail_strength : LangKey::ill_style_strength),
                                   texts.imgFile(LangImgKey::ic_tip), row));
    auto *line = new QHBoxLayout;
    line->setSpacing(px(10));
    auto *slider = new QSlider(Qt::Horizontal, row);
    slider->setRange(0, detail ? detailDivisions : styleDivisions);
    slider->setFixedWidth(px(170));
    slider->setStyleSheet(sliderStyle());
    auto *field = new QLineEdit(row);
    field->setFixedSize(px(58), px(30));
    field->setStyleSheet(fieldStyle());
    field->setFont(FusionLook::font(14));
    const StyleInputType type = detail ? StyleInputType::detail_strength : StyleInputType::style_strength;
    const double min = detail ? detailMin : styleMin;
    const double max = detail ? detailMax : styleMax;
    const double step = detail ? 1 : 0.1;
    if (detail) {
        field->setMaxLength(4);
        field->setPlaceholderText(QStringLiteral("200"));
    } else {
        field->setMaxLength(3);
        field->setPlaceholderText(QStringLiteral("1.0"));
        field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), field));
    }
    connect(slider, &QSlider::valueChanged, this, [this, detail, type](int position) {
        if (m_rendering)
            return;
        const double value = detail ? detailMin + position * (detailMax - detailMin) / detailDivisions
                                    : styleAtPosition(position);
        m_bloc.add(StyleSliderEvent{type, value});
    });
    connect(field, &QLineEdit::textEdited, this, [this, type, min, max, step](const QString &text) {
        m_bloc.add(StyleInputChangedEvent{type, text, max, min, step});
    });
    auto *arrows = new QVBoxLayout;
    arrows->setSpacing(px(2));
    auto *up = new IconTap([this, type, min, max, step] { m_bloc.add(StyleUpDownButtonEvent{type, true, max, min, step}); },
                           iconLabel(texts, LangImgKey::ic_up, QSizeF(14, 12)), row);
    auto *down = new IconTap([this, type, min, max, step] { m_bloc.add(StyleUpDownButtonEvent{type, false, max, min, step}); },
                             iconLabel(texts, LangImgKey::ic_down, QSizeF(14, 12)), row);
    arrows->addWidget(up);
    arrows->addWidget(down);
    line->addWidget(slider);
    line->addWidget(field);
    line->addLayout(arrows);
    column->addLayout(line);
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

void AdvanceDialog::render()
{
    const MoreStyleState &state = m_bloc.state();
    const ArtStyleManager &styles = *m_bloc.styles();
    m_rendering = true;
    for (int i = 0; i < m_cards.size(); ++i)
        static_cast<ModelCard *>(m_cards[i])->setChosen(int(styles.fusionModel) == i);
    m_detailRow->setVisible(styles.fusionModel == ArtFusionModel::Canny);

    const std::optional<double> weight = styles.weight;
    m_styleSlider->setValue(positionOfStyle(weight.value_or(1.0)));
    const QString shownWeight = weight ? styleText(*weight) : QString();
    if (!keepsTyping(m_styleField, weight))
        m_styleField->setText(shownWeight);

    const StableDiffusionAdvanceCfg *settings =
        state.engineConfig ? static_cast<const StableDiffusionGlobalCfg &>(*state.engineConfig).advanced(state.curOperate)
                           : nullptr;
    const qint64 detail = settings && settings->detail_strength ? *settings->detail_strength : styles.detail;
    m_detailSlider->setValue(int(std::lround((double(detail) - detailMin) * detailDivisions / (detailMax - detailMin))));
    if (!keepsTyping(m_detailField, double(styles.detail)))
        m_detailField->setText(state.detailText);
    m_rendering = false;
}

void AdvanceDialog::closeAndSave()
{
    // The configuration now holds the strengths set here; the next window reads them.
    if (const std::shared_ptr<AbsAIEngine> engine = m_bloc.state().engine)
        ErrorGuard::spawn("advanced dialog save", [engine]() -> QCoro::Task<> {
            // A named task: GCC 12 destroys a temporary of the awaited expression twice.
            auto saving = engine->flushConfig();
            co_await saving;
        });
    m_bloc.styles()->dialogOpen = false;
    if (m_c.close)
        m_c.close();
}

void AdvanceDialog::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), px(12), px(12));
    painter.fillPath(shape, panelColour);
}

#include "moc_advance_dialog.cpp"
