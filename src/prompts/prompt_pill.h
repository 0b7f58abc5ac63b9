#pragma once

#include <QWidget>

#include <functional>

// The prompt words window's buttons: a pill of a fixed design size with one centred text, either
// on the window's accent gradient or a white frame on no fill. A tap runs the action through the
// window's tap guard.
class PromptPill : public QWidget {
    Q_OBJECT
public:
    enum class Look { accent, framed };

    PromptPill(QString text, QSizeF designSize, Look look, std::function<void()> action, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QString m_text;
    Look m_look;
    std::function<void()> m_action;
    bool m_pressed = false;
};
