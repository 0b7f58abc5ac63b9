// The upscaling and size sections of the generation panel.
#include "panel/size_upscaling_section.h"

#include "core/i18n.h"
#include "engine/ai_panel_manager.h"
#include "model/global_const.h"
#include "panel/generation_panel_services.h"
#include "panel/index_bloc.h"
#include "panel/panel_box.h"
#include "panel/panel_sections.h"
#include "panel/panel_texts.h"
#include "ui/controls/common_tap.h"
#include "ui/controls/dropdown_btn.h"
#include "winkit/panel_look.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

SizeUpscalingSection::SizeUpscalingSection(IndexBloc &bloc, const GenerationPanelServices &services, PanelTexts &texts)
    : m_bloc(bloc)
    , m_services(services)
    , m_texts(texts)
{
}

// Must run before render(true), which uses m_amplify without a null check.
QWidget *SizeUpscalingSection::buildUpscaling()
{
    auto *panel = new QWidget;
    auto *stack = PanelLook::column(panel, 8);
    stack->addWidget(m_texts.label("magnification", 16));
    m_amplify = new DropdownBtn(GlobalConst::amplify(), PanelLook::contentWidth, PanelLook::fieldHeight,
                                2 * DropdownBtn::entryHeight,
                                [this](const QString &factor) { m_bloc.add(ChangeAmplifyEvent{factor}); },
                                QStringLiteral("2x"));
    m_amplify->setObjectName(QStringLiteral("amplifyDropdown"));
    stack->addWidget(m_amplify);
    return panel;
}

// Makes one of the two inputs; `width` is captured, so a single handler serves both and knows
// which side was typed in.
QLineEdit *SizeUpscalingSection::sizeField(bool width)
{
    auto *field = new QLineEdit;
    field->setObjectName(width ? QStringLiteral("widthField") : QStringLiteral("heightField"));
    field->setFrame(false);
    field->setStyleSheet(QStringLiteral("QLineEdit {") + PanelLook::fieldStyle()
                         + QStringLiteral("} QLineEdit:disabled { color: #808080; }"));
    field->setFont(PanelLook::font(14));
    field->setPlaceholderText(QStringLiteral("512"));
    // textEdited reports only the user's typing, not setText(), so neither the corrected text nor
    // render()'s update comes back as an edit.
    QObject::connect(field, &QLineEdit::textEdited, field,
                     [this, width](const QString &typed) { onSizeEdited(width, typed); });
    return field;
}

// Takes typed text through three steps: filter it, mirror it to the bloc's controller, then store
// it as a number and ask for a refresh. The controller gets the text even when no number follows
// from it.
void SizeUpscalingSection::onSizeEdited(bool width, const QString &typed)
{
    QLineEdit *field = width ? m_width : m_height;
    const QString kept = PanelSections::filterSizeText(typed);
    if (kept != typed) {
        // setText() moves the cursor to the end, so its place is kept, cut back when the filtered
        // text is shorter than that.
        const int cursor = std::min<int>(field->cursorPosition(), kept.size());
        field->setText(kept);
        field->setCursorPosition(cursor);
    }
    const IndexState &state = m_bloc.state();
    // While this is set render() leaves the text of both fields alone, so a render that runs
    // during the controller's change cannot disturb the field being typed in.
    m_syncing = true;
    (width ? state.widthEditCtrl : state.heightEditCtrl)->setText(kept);
    m_syncing = false;
    // A cleared field keeps the last number in aiParams: emptying a field that held 512 leaves 512
    // there, and no refresh is asked for.
    if (kept.isEmpty())
        return;
    const std::optional<int> number = PanelSections::sizeNumber(kept);
    if (!number)
        return;
    (width ? m_services.holder->aiParams.width : m_services.holder->aiParams.height) = *number;
    // Added after the number is stored, so a handler of the event reads the new size.
    m_bloc.add(RefreshSizeEvent{});
}

// Must run before the first render(), which uses the icon and both fields unchecked.
QWidget *SizeUpscalingSection::buildSize()
{
    using PanelLook::px;
    auto *panel = new QWidget;
    auto *stack = PanelLook::column(panel, 8);
    auto *title = new QWidget;
    auto *titleRow = PanelLook::row(title, 6);
    titleRow->addWidget(m_texts.label("generate_size", 16));
    titleRow->addStretch(1);
    auto *follow = new QWidget;
    auto *followRow = PanelLook::row(follow, 4);
    m_followIcon = new QLabel;
    m_followIcon->setFixedSize(px(16), px(16));
    followRow->addWidget(m_followIcon);
    followRow->addWidget(m_texts.label("follow_target", 13, PanelLook::dimText));
    auto *followTap = new CommonTap(
        [this] {
            AIParamsEntity &params = m_services.holder->aiParams;
            // Only the shared parameters change here. The icon and the fields' enabled state
            // follow when render() next compares them with what is shown.
            params.followSelection = !params.followSelection;
            m_services.holder->showGenAgain = false;
            m_bloc.add(RefreshSizeEvent{});
        },
        follow);
    followTap->setObjectName(QStringLiteral("followToggle"));
    titleRow->addWidget(followTap);
    stack->addWidget(title);

    auto *fields = new QWidget;
    auto *fieldsRow = PanelLook::row(fields, 12);
    // Puts a label beside a box that holds the field and its unit. The field has the stretch, so
    // it takes the width that the unit leaves.
    const auto half = [this](const char *label, QLineEdit *field) {
        auto *part = new QWidget;
        auto *line = PanelLook::row(part, 8);
        line->addWidget(m_texts.label(label, 14));
        auto *box = new PanelBox(PanelLook::field, 4);
        box->setFixedHeight(px(PanelLook::fieldHeight));
        auto *inside = PanelLook::row(box, 4);
        inside->setContentsMargins(px(10), 0, px(10), 0);
        inside->addWidget(field, 1);
        inside->addWidget(m_texts.label("px", 13, PanelLook::dimText));
        line->addWidget(box, 1);
        return part;
    };
    m_width = sizeField(true);
    m_height = sizeField(false);
    fieldsRow->addWidget(half("width", m_width), 1);
    fieldsRow->addWidget(half("height", m_height), 1);
    stack->addWidget(fields);
    return panel;
}

// Brings the controls in line with the parameters and the controllers. It writes only where
// something differs, so it can run often without disturbing a cursor.
void SizeUpscalingSection::render(bool upscaling)
{
    const IndexState &state = m_bloc.state();
    const AIParamsEntity &params = m_services.holder->aiParams;
    if (upscaling) {
        // The text has to match the dropdown's entries: a factor of 2 becomes "2x".
        const QString factor = QString::number(params.upscalingResize) + QStringLiteral("x");
        if (m_amplify->value() != factor)
            m_amplify->setValue(factor);
    }
    // The picture is rendered only when the flag changed: every progress tick renders the panel.
    if (m_followShown != params.followSelection) {
        // m_followShown starts empty, and an empty optional equals neither true nor false, so the
        // first render always sets the icon.
        m_followShown = params.followSelection;
        m_followIcon->setPixmap(PanelLook::picture(*m_texts.tables(),
                                                   params.followSelection ? LangImgKey::ic_agree_1 : LangImgKey::ic_noagree_1,
                                                   {16, 16}));
    }
    // Sizes can be typed only for text to picture with following switched off; in other cases the
    // fields still show the controllers' text.
    const bool editable = params.operateKey == AIOperateKey::text_to_pic && !params.followSelection;
    for (auto [field, controller] : {std::pair{m_width, state.widthEditCtrl}, std::pair{m_height, state.heightEditCtrl}}) {
        field->setEnabled(editable);
        // After the user's own typing both texts are already equal, so the cursor stays put. Only
        // a text set elsewhere, such as "1024" over "512", is copied in, with the cursor at its
        // end.
        if (!m_syncing && field->text() != controller->text()) {
            field->setText(controller->text());
            field->setCursorPosition(field->text().size());
        }
    }
}
