#pragma once

#include <QPixmap>
#include <QSize>
#include <QWidget>

// A picture drawn at a fixed size in the middle of the widget, which may be larger (the touch box
// of an icon button). The child of the icon and ball taps: the tap wrapper around it gives the
// press effect and the action.
class PictureIcon : public QWidget {
    Q_OBJECT
public:
    PictureIcon(const QPixmap &picture, QSize pictureSize, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
    QSize m_pictureSize;
};
