// The prompt section of the generation panel.
#include "panel/prompt_section.h"

#include "core/i18n.h"
#include "core/json.h"
#include "engine/ai_panel_manager.h"
#include "panel/generation_panel_services.h"
#include "panel/index_bloc.h"
#include "panel/panel_box.h"
#include "panel/panel_texts.h"
#include "platform/startup_trace.h"
#include "ui/controls/common_tap.h"
#include "ui/pictures/packaged_picture.h"
#include "winkit/panel_look.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

constexpr double promptBoxHeight = 120;

} // namespace

PromptSection::PromptSection(IndexBloc &bloc, const GenerationPanelServices &services, PanelTexts &texts)
    : m_bloc(bloc)
    , m_services(services)
    , m_texts(texts)
{
}

// Has to run before render() and onTyped(), which use the field, tabs and words button made here.
QWidget *PromptSection::build()
{
    using PanelLook::px;
    // The language tables must be present: they are dereferenced for the icons.
    const I18N &tables = *m_texts.tables();
    auto *panel = new QWidget;
    auto *stack = PanelLook::column(panel, 8);
    stack->addWidget(m_texts.label("prompt", 16));

    auto *box = new QWidget;
    auto *boxColumn = PanelLook::column(box);
    auto *tabs = new QWidget;
    auto *tabRow = PanelLook::row(tabs);
    // Makes one tab and hands its label back through the reference, so that render() can restyle
    // it later.
    const auto tab = [this](const char *key, PromptType type, QLabel *&label) {
        auto *face = new PanelBox(PanelLook::field, 4);
        face->setFixedSize(px(72), px(30));
        label = m_texts.label(key, 13);
        label->setParent(face);
        label->setAlignment(Qt::AlignCenter);
        auto *layout = PanelLook::row(face);
        layout->addWidget(label);
        // render() holds only the label, so the label remembers its box; render() casts it back to
        // PanelBox, which is right because this is where the property is set.
        label->setProperty("face", QVariant::fromValue<QWidget *>(face));
        return new CommonTap(
            [this, type] {
                // The tap changes just the prompt type; putting the other tab's text into the
                // field is left to render().
                m_services.holder->aiParams.promptType = type;
                m_bloc.refresh();
            },
            face);
    };
    QWidget *positive = tab("positive", PromptType::prompt, m_positiveTab);
    positive->setObjectName(QStringLiteral("positiveTab"));
    QWidget *negative = tab("negative", PromptType::negative_prompt, m_negativeTab);
    negative->setObjectName(QStringLiteral("negativeTab"));
    tabRow->addWidget(positive);
    tabRow->addWidget(negative);
    tabRow->addStretch(1);
    // The prompt words window's button, on its background picture stretched to its text.
    auto *wordsFace = new QWidget;
    auto *words = PanelLook::row(wordsFace, 4);
    words->setContentsMargins(px(8), 0, px(8), 0);
    words->addWidget(PanelLook::icon(tables, LangImgKey::ic_index_prompt_btn_logo, 14));
    QLabel *wordsText = PanelLook::label(QString(), 12, Qt::white);
    words->addWidget(wordsText, 1);
    // The background is a child outside the layout, so it takes no room there. Its size and place
    // are set by hand below, and lower() puts it behind the text.
    auto *wordsBg = new QLabel(wordsFace);
    wordsBg->setScaledContents(true);
    m_texts.draw([this, wordsFace, wordsText, wordsBg] {
        wordsText->setText(m_texts.text("prompt_word_edit"));
        // The fixed size from the last draw is lifted before the new language's text is measured.
        // The width is the larger of the scaled 90 and the hint: at a scale of 1, a hint of 70
        // gives 90 and one of 120 gives 120.
        wordsFace->setMinimumSize(0, 0);
        wordsFace->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        const QSize wordsSize(std::max(px(90), wordsFace->sizeHint().width()), px(26));
        wordsFace->setFixedSize(wordsSize);
        wordsBg->setPixmap(packagedIcon(m_texts.tables()->imgFile(LangImgKey::btn_index_prompt_bg)).pixmap(wordsSize));
        wordsBg->setGeometry(QRect(QPoint(0, 0), wordsSize));
        wordsBg->lower();
    });
    auto *wordsTap = new CommonTap([this] { m_bloc.add(PromptDialogEvent{}); }, wordsFace);
    wordsTap->setObjectName(QStringLiteral("promptWords"));
    m_words = wordsTap;
    tabRow->addWidget(wordsTap, 0, Qt::AlignVCenter);
    boxColumn->addWidget(tabs);

    auto *input = new PanelBox(PanelLook::field, 4);
    input->setFixedHeight(px(promptBoxHeight));
    auto *inputColumn = PanelLook::column(input);
    inputColumn->setContentsMargins(px(8), px(6), px(4), px(4));
    m_field = new QPlainTextEdit;
    m_field->setObjectName(QStringLiteral("promptField"));
    m_field->setFrameShape(QFrame::NoFrame);
    m_field->setStyleSheet(QStringLiteral("QPlainTextEdit {") + PanelLook::fieldStyle() + QStringLiteral("}"));
    m_texts.draw([this] { m_field->setPlaceholderText(m_texts.text("prompt_tip")); });
    m_field->setFont(PanelLook::font(14));
    QPalette hint = m_field->palette();
    hint.setColor(QPalette::PlaceholderText, PanelLook::dimText);
    m_field->setPalette(hint);
    // The clear icon sits in its own line under the text, so the text never runs under it.
    inputColumn->addWidget(m_field, 1);
    auto *clear = new CommonTap(
        [this] {
            // Clears the shown tab's text in both places that hold it, the edit control and the
            // parameters, and leaves the other tab alone. The field itself is emptied by render(),
            // which copies the control.
            const bool negativeTab = m_services.holder->aiParams.promptType == PromptType::negative_prompt;
            const IndexState &state = m_bloc.state();
            (negativeTab ? state.negativePromptEditCtrl : state.promptEditCtrl)->setText(QString());
            (negativeTab ? m_services.holder->aiParams.negativePrompt : m_services.holder->aiParams.prompt).clear();
            m_bloc.refresh();
        },
        PanelLook::icon(tables, LangImgKey::ic_prompt_delete, 16), input);
    clear->setObjectName(QStringLiteral("promptClear"));
    inputColumn->addWidget(clear, 0, Qt::AlignRight | Qt::AlignBottom);
    boxColumn->addWidget(input);
    stack->addWidget(box);

    // The field is also the context object, so the connection ends with it.
    QObject::connect(m_field, &QPlainTextEdit::textChanged, m_field, [this] { onTyped(); });
    return panel;
}

void PromptSection::onTyped()
{
    // render() also changes the field's text; without this test its own write would be taken for
    // typing and start another refresh.
    if (m_syncing)
        return;
    const QString typed = m_field->toPlainText();
    AIParamsEntity &params = m_services.holder->aiParams;
    const IndexState &state = m_bloc.state();
    // Covers only the writes to the control and is lifted before the refresh. By then the control
    // equals the field, so a render() leaves the field and its cursor as they are.
    m_syncing = true;
    if (params.promptType == PromptType::negative_prompt) {
        state.negativePromptEditCtrl->setText(typed);
        params.negativePrompt = typed;
    } else {
        state.promptEditCtrl->setText(typed);
        // Full-width commas become plain ones in the parameters only, so "a，b" is kept there as
        // "a,b". The control keeps the text as typed; changed there, it would differ from the
        // field, and render() would rewrite it and move the cursor.
        params.prompt = QString(typed).replace(QStringLiteral("，"), QStringLiteral(","));
    }
    m_syncing = false;
    m_bloc.refresh();
}

void PromptSection::render()
{
    const IndexState &state = m_bloc.state();
    const bool negativeTab = m_services.holder->aiParams.promptType == PromptType::negative_prompt;
    // The current tab has the field's fill and no outline, so it joins the box under it; the other
    // is transparent with an outline.
    const auto look = [](QLabel *tab, bool current) {
        auto *face = static_cast<PanelBox *>(tab->property("face").value<QWidget *>());
        face->setFill(current ? PanelLook::field : QColor(Qt::transparent));
        face->setBorder(!current);
        PanelLook::setTextColour(tab, current ? QColor(Qt::white) : PanelLook::dimText);
    };
    look(m_positiveTab, !negativeTab);
    look(m_negativeTab, negativeTab);
    // Compared first, so the hint is recorded once for each change and not at every render.
    if (m_words->toolTip() != state.promptHotkeyHint) {
        m_words->setToolTip(state.promptHotkeyHint);
        // For the process tests, which cannot see a tooltip.
        StartupTrace::record("promptHint", Json{{"hint", state.promptHotkeyHint.toStdString()}});
    }
    const QString wanted = (negativeTab ? state.negativePromptEditCtrl : state.promptEditCtrl)->text();
    // The field is written only when it differs. setPlainText() drops the cursor position and the
    // undo history, so writing at each refresh would disturb the user at every key.
    if (m_field->toPlainText() != wanted) {
        m_syncing = true;
        m_field->setPlainText(wanted);
        m_field->moveCursor(QTextCursor::End);
        m_syncing = false;
    }
}
