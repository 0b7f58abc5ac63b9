#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class HotKeyRecorder;
class HotKeyRecorderView;
class HotkeySettingState;
class I18N;
class ImageCheckbox;
class QLabel;

// One row of the hot key settings window: the switch and the action's name, the key box (the
// combination, or the recorder while the row is edited) and a hint for the row under the pointer.
// It draws whatever state it is given; taps and the pointer become its callbacks.
class HotkeyRowView : public QWidget {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> tap;
        std::function<void()> toggle;
        // The pointer entered (true) or left (false) the row.
        std::function<void(bool inside)> hover;
    };

    HotkeyRowView(int index, const I18N &texts, Actions actions, QWidget *parent = nullptr);

    // Shows row `index` of `state`; `recorder` is the edited row's while this row is edited.
    void render(const HotkeySettingState &state, const std::shared_ptr<HotKeyRecorder> &recorder);

    int index() const { return m_index; }
    ImageCheckbox *switchBox() const { return m_switch; }
    QWidget *keyBox() const { return m_keyBox; }
    // What the key box shows (the recorder's text while it records) and the hint.
    QString keyText() const;
    QString hintText() const;
    bool inConflict() const { return m_conflict; }
    bool takenElsewhere() const { return m_taken; }
    HotKeyRecorderView *recorderView() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    int m_index;
    Actions m_actions;
    ImageCheckbox *m_switch;
    QLabel *m_name;
    QWidget *m_keyBox;
    QLabel *m_keyText;
    QLabel *m_hint;
    QPointer<HotKeyRecorderView> m_recorderView;
    bool m_selected = false;
    bool m_hovered = false;
    bool m_conflict = false;
    bool m_taken = false;
    bool m_pressed = false;
};
