#pragma once

#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class I18N;
class PillButton;

// The insert button of the tool windows' results, 196 x 51 design units: the highlighted gradient
// when enabled, the grey one otherwise, the text "insert into Photoshop" centred. A tap calls back
// in both looks: the caller decides what a tap on the disabled look does.
class InsertBtn : public QWidget {
    Q_OBJECT
public:
    static constexpr double designWidth = 196;
    static constexpr double designHeight = 51;

    // Without `texts` the button shows the text's key.
    InsertBtn(std::shared_ptr<I18N> texts, bool enabled, std::function<void()> onTap, QWidget *parent = nullptr);

    bool enabledLook() const { return m_enabled; }
    void setEnabledLook(bool enabled);
    // The pill that shows now.
    PillButton *shown() const;
    // Takes the text of the current language.
    void retranslate();

private:
    std::shared_ptr<I18N> m_texts;
    bool m_enabled;
    PillButton *m_active;
    PillButton *m_grey;
};
