#pragma once

#include <QPixmap>
#include <QWidget>

#include <functional>

// The prompt words window's buttons: a pill of a fixed design size with one centred text (after a
// picture, when it has one), on the window's accent gradient, in a white frame, in an accent frame,
// or grey while there is nothing to act on. A tap runs the action through the window's tap guard.
class PromptPill : public QWidget {
    Q_OBJECT
public:
    enum class Look { accent, framed, accentFramed, grey };

    PromptPill(QString text, QSizeF designSize, Look look, std::function<void()> action, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);
    void setPicture(const QPixmap &picture);
    Look look() const { return m_look; }
    void setLook(Look look);
    // The width its text (and picture) needs with a margin on either side.
    int fittedWidth() const;
    // Narrowed to fittedWidth() (when that is less than the design width), or back to the design
    // width: for a line that is short of room.
    void setNarrowed(bool narrowed);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QFont textFont() const;
    void fitWidth();

    QString m_text;
    QPixmap m_picture;
    Look m_look;
    double m_designHeight = 0;
    int m_designWidth = 0;
    bool m_narrowed = false;
    std::function<void()> m_action;
    bool m_pressed = false;
};
