#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class FocusNode;
class OutsidePressWatcher;
class QLineEdit;
class TimerHandle;
class TextController;

// An ellipsis of the history pager. A click opens a small page input with up and down arrows;
// Enter goes to the typed page, leaving the input any other way (a click elsewhere, on a control
// that takes the focus or not) goes to the typed page brought within the page count.
class PagerEllipsis : public QWidget {
    Q_OBJECT
public:
    static constexpr int leaveDelayMs = 100;

    struct Binding {
        std::shared_ptr<FocusNode> focus;
        // One text for both ellipses: the history logic reads it when an input is left.
        std::shared_ptr<TextController> text;
        // The page (from 1) the input opens with.
        std::function<int()> fill;
        std::function<int()> totalPages;
        // After the input opened.
        std::function<void()> opened;
    };

    explicit PagerEllipsis(QWidget *parent = nullptr);
    ~PagerEllipsis() override;

    void bind(Binding binding);
    // A rebuild of the pager forgets what was remembered, unless the input is open: the pointer
    // crossing the rows on its way elsewhere rebuilds it too, and the number typed must survive.
    void forget();

    bool isOpen() const { return m_open; }
    QLineEdit *input() const { return m_input; }
    QWidget *upArrow() const { return m_up; }
    QWidget *downArrow() const { return m_down; }
    QString remembered() const { return m_remembered; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void open();
    void setOpen(bool open);
    void edited(const QString &typed);
    void step(int delta);
    void submit();
    void leave();
    void left(const QString &remembered);
    void startLeaveTimer();
    void stopLeaveTimer();
    void setInput(const QString &text);

    Binding m_b;
    bool m_open = false;
    // Enter gives up the focus itself and sends the page as typed.
    bool m_submitting = false;
    QString m_remembered;
    QLineEdit *m_input;
    QWidget *m_up;
    QWidget *m_down;
    // Runs on the window's timer service.
    std::unique_ptr<TimerHandle> m_leaveTimer;
    OutsidePressWatcher *m_pressAway;
};
