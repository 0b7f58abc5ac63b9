#pragma once

#include <QString>
#include <QWidget>

// The one toast of a window: a dark rounded box with a white message, at the bottom centre or in
// the middle of the window. It lets every press through to what lies below.
class ToastView : public QWidget {
    Q_OBJECT
public:
    enum class Position { bottom, centre };

    explicit ToastView(QWidget *window);

    // Replaces what the toast shows and places it in its window.
    void present(const QString &message, Position position, double designFontSize);

    QString message() const { return m_message; }
    Position position() const { return m_position; }
    // The text's size in pixels.
    int fontPixelSize() const { return m_font.pixelSize(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Padding {
        double left, top, right, bottom;
    };

    Padding padding() const;
    // The message laid out at most `width` wide; answers the size it takes.
    QSizeF textSize(double width) const;
    void place();

    QString m_message;
    Position m_position = Position::bottom;
    QFont m_font;
    QSizeF m_textSize;
};
