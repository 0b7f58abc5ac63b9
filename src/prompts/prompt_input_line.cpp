/*
 * Keeps a line edit and a shared text controller in step in both directions, and reports typing
 * and Enter through replaceable actions. Typed text goes to the controller first and then to the
 * action; text set on the controller by others goes to the field without calling an action.
 */
#include "prompts/prompt_input_line.h"

#include "core/i18n.h"
#include "core/text_controller.h"
#include "platform/screen_adapter2.h"
#include "prompts/prompt_look.h"
#include "ui/pictures/picture_icon.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

using PromptLook::px;

// The controller is used at once and must not be null; the texts may be.
PromptInputLine::PromptInputLine(std::shared_ptr<const I18N> texts, std::shared_ptr<TextController> controller,
                                 QWidget *parent)
    : QWidget(parent)
    , m_texts(std::move(texts))
    , m_controller(std::move(controller))
    , m_field(new QLineEdit)
{
    setFixedHeight(px(40));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(px(14), 0, px(14), 0);
    row->setSpacing(px(10));
    row->addWidget(new PictureIcon(m_texts ? PromptLook::picture(*m_texts, LangImgKey::ic_prompt_search, {18, 19}) : QPixmap(),
                                   QSize(px(18), px(19))));
    m_field->setObjectName(QStringLiteral("promptInput"));
    m_field->setFrame(false);
    m_field->setFont(PromptLook::font(15));
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; color: #333333; "
                                          "selection-background-color: #3AB0FA; }"));
    row->addWidget(m_field, 1);
    m_field->setText(m_controller->text());

    // The logic clears the line (a word taken, Enter, a tab switch); the line shows its controller.
    connect(m_controller.get(), &TextController::changed, this, [this](const QString &text) {
        // Setting an equal text would still move the cursor to the end, which would disturb typing
        // in the middle of the line.
        if (m_field->text() != text)
            m_field->setText(text);
    });
    // textEdited is sent for the user's edits only, not for setText(), so the two connections
    // cannot chase each other.
    connect(m_field, &QLineEdit::textEdited, this, [this](const QString &text) {
        m_controller->setText(text);
        if (m_actions.edited)
            m_actions.edited(text);
    });
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_actions.submitted)
            m_actions.submitted(m_field->text());
        // Focus returns after the action, so the user can type on.
        m_field->setFocus();
    });
    retranslate();
}

void PromptInputLine::retranslate()
{
    if (m_texts)
        m_field->setPlaceholderText(m_texts->text(LangKey::prompt_search_tip));
}

// The field itself is transparent; this paints its white ground.
void PromptInputLine::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    PromptLook::fillRounded(painter, QRectF(rect()), sd(6), Qt::white, false);
}

#include "moc_prompt_input_line.cpp"
