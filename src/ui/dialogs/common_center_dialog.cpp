/*
 * Builds a confirmation once, in its constructor: title, text and a row of two buttons in the
 * column of DialogBox. Nothing is updated later; each button carries its own action, wrapped by
 * closingThen so that the dialog is closed before the action runs.
 */
#include "ui/dialogs/common_center_dialog.h"

#include "platform/screen_adapter2.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/pill_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// By the design numbers the row takes 120 + 20 + 120 = 260, exactly what the 300 wide box leaves
// between its margins of 20, so a wider button or gap would no longer fit.
constexpr double buttonWidth = 120;
constexpr double buttonHeight = 44;
constexpr double buttonGap = 20;

// Closes, then acts: the action may open the next dialog, which must not be the one closed.
std::function<void()> closingThen(const std::function<void()> &closeTop, std::function<void()> action)
{
    // Either function may be empty: without an action the button only closes the dialog.
    return [closeTop, action = std::move(action)] {
        if (closeTop)
            closeTop();
        if (action)
            action();
    };
}

} // namespace

CommonCenterDialog::CommonCenterDialog(CommonDialogEntity entity, const DialogTexts &texts,
                                       std::function<void()> closeTop, QWidget *parent)
    : DialogBox(parent)
    , m_entity(std::move(entity))
{
    // A key that names no LangKey is shown as it stands, so a title can also be given as finished
    // text.
    m_title = m_entity.title([&texts](const QString &key) {
        const std::optional<LangKey> langKey = langKeyFromName(key);
        return langKey ? texts.of(*langKey) : key;
    });
    // An empty text counts as not given and falls back to the general wording, so neither button
    // is left blank.
    const QString leftText = m_entity.leftText.isEmpty() ? texts.of(LangKey::cancel) : m_entity.leftText;
    const QString rightText = m_entity.rightText.isEmpty() ? texts.of(LangKey::confirm) : m_entity.rightText;

    QVBoxLayout *layout = column();
    layout->addWidget(label(m_title, Font_Semibold_600(20), true));
    layout->addSpacing(qRound(sd(14)));
    layout->addWidget(label(m_entity.desc, Font_Semibold_600(16), true));
    layout->addSpacing(qRound(sd(26)));

    const TextStyle buttonText = Font_Semibold_600(16);
    m_left = ButtonWidgets::CommonButton(leftText, {ButtonWidgets::plainGrey}, {}, buttonHeight,
                                         closingThen(closeTop, m_entity.leftClick), buttonText, buttonWidth);
    m_right = ButtonWidgets::CommonButton(rightText,
                                          {ButtonWidgets::activeStart, ButtonWidgets::activeEnd}, {}, buttonHeight,
                                          closingThen(closeTop, m_entity.rightClick), buttonText, buttonWidth);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(qRound(sd(buttonGap)));
    row->addStretch();
    row->addWidget(m_left);
    row->addWidget(m_right);
    row->addStretch();
    layout->addLayout(row);
}

#include "moc_common_center_dialog.cpp"
