#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class QLineEdit;
class TextController;

// The white input line over the library and the history: a search icon (it does nothing) and a
// one-line field bound to the window's input controller. Each edit and Enter go to the current
// tab's actions.
class PromptInputLine : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString &text)> edited;
        std::function<void(const QString &text)> submitted;
    };

    PromptInputLine(std::shared_ptr<const I18N> texts, std::shared_ptr<TextController> controller, QWidget *parent = nullptr);

    // The words tab searches and takes words on Enter; the history tab filters the history.
    void setActions(Actions actions) { m_actions = std::move(actions); }
    void retranslate();
    QLineEdit *field() const { return m_field; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<const I18N> m_texts;
    std::shared_ptr<TextController> m_controller;
    QLineEdit *m_field;
    Actions m_actions;
};
