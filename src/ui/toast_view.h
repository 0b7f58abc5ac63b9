#pragma once

#include <QString>
#include <QStringList>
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
    // The message's lines as the toast draws them.
    QStringList lines() const;
    Position position() const { return m_position; }
    // The text's size in pixels.
    int fontPixelSize() const { return m_font.pixelSize(); }
    const QFont &textFont() const { return m_font; }
    // The width the message's lines are laid out in.
    double lineWidth() const { return m_lineWidth; }

    // The narrowest whole-pixel line width, at most `limit`, that keeps `message` in as few lines
    // as `limit` gives; `limit` itself when no whole-pixel width below it does.
    static double balancedWidth(const QString &message, const QFont &font, Position position, double limit);

protected:
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Padding {
        double left, top, right, bottom;
    };

    Padding padding() const;
    // The message laid out in lines of `width`; answers the size it takes and the line count.
    QSizeF textSize(double width, int *lineCount = nullptr) const;
    void place();

    QString m_message;
    Position m_position = Position::bottom;
    QFont m_font;
    // The width the message's lines are laid out in, when measured and when drawn alike.
    double m_lineWidth = 0;
    QSizeF m_textSize;
};
