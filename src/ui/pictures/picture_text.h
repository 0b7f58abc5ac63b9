#pragma once

#include "ui/text_styles.h"

#include <QPixmap>
#include <QString>
#include <QWidget>

class QPainter;

// A picture stretched over the widget with one line of text centred on it: the picture buttons
// of the dialogs ("bg_share_btn" under a label).
class PictureText : public QWidget {
    Q_OBJECT
public:
    PictureText(QPixmap picture, QString text, TextStyle style, QWidget *parent = nullptr);

    QString text() const { return m_text; }

protected:
    void paintEvent(QPaintEvent *event) override;
    // Draws the picture and the text with `painter`, whose transform the caller may have set.
    void paintContent(QPainter &painter) const;

private:
    QPixmap m_picture;
    QString m_text;
    TextStyle m_style;
};
