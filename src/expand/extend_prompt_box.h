#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class QPlainTextEdit;
class TextController;

// The expand panel's prompt box: the multi-line prompt field with the positive and negative tabs
// joined to its top left, the prompt-words icon at its top right and the clear icon at its bottom
// right. The field shows its controller's text; what the user types goes to `typed`.
class ExtendPromptBox : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb fieldColour = 0xFF3A3A3A;
    static constexpr QRgb tabColour = 0xFF2A2A2A;
    // The least room, in design units, left and right of a tab's text.
    static constexpr double tabPadding = 6;

    struct Actions {
        std::function<void(const QString &)> typed;
        std::function<void(bool negative)> selectTab;
        std::function<void()> clear;
        std::function<void()> openPromptWords;
    };

    ExtendPromptBox(std::shared_ptr<I18N> texts, Actions actions, QWidget *parent = nullptr);

    // Follows the panel's state: the controller whose text shows, the active tab, whether typing
    // is allowed now.
    void show(const std::shared_ptr<TextController> &controller, bool negative, bool editable);
    // Draws its texts in the current language.
    void retranslate();

    QPlainTextEdit *field() const { return m_field; }
    QWidget *tab(bool negative) const { return negative ? m_negative : m_positive; }
    QWidget *clearIcon() const { return m_clear; }
    QWidget *promptWordsIcon() const { return m_words; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void place();
    void fieldEdited();
    void controllerChanged(const QString &text);

    std::shared_ptr<I18N> m_texts;
    Actions m_actions;
    std::shared_ptr<TextController> m_controller;
    QPlainTextEdit *m_field;
    QWidget *m_positive;
    QWidget *m_negative;
    QWidget *m_clear;
    QWidget *m_words;
    bool m_isNegative = false;
};
