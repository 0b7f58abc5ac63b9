#pragma once

#include "ui/controls/pill_decoration.h"
#include "ui/text_styles.h"

#include <QMarginsF>
#include <QWidget>

#include <functional>
#include <optional>

// A pill-shaped button: an optional ring behind a face, both centred, and one line of text centred
// on the face and cut at its text box. A press shrinks it a little while held; a press runs the
// tap action through the window's tap guard (ValidHit). Lengths are logical pixels.
class PillButton : public QWidget {
    Q_OBJECT
public:
    struct Look {
        QSizeF faceSize;
        PillDecoration face;
        std::optional<QSizeF> ringSize;
        PillDecoration ring;
        // The width the text may take; the face's width when 0.
        double textWidth = 0;
        TextStyle textStyle;
        QMarginsF margin;
    };

    static constexpr double pressedScale = 0.95;

    PillButton(QString text, Look look, std::function<void()> onTap, QWidget *parent = nullptr);

    QString text() const { return m_text; }
    // A new text in the same look (a language change): the size stays.
    void setText(const QString &text);
    const Look &look() const { return m_look; }
    bool isPressed() const { return m_pressed; }
    // Where the face and the text box lie in the widget (unpressed).
    QRectF faceRect() const;
    QRectF textRect() const;

    QSize sizeHint() const override;

signals:
    void tapped();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QSizeF stackSize() const;
    QRectF centred(QSizeF size) const;

    QString m_text;
    Look m_look;
    std::function<void()> m_onTap;
    bool m_pressed = false;
};
