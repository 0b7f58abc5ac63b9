#pragma once

#include <QWidget>

class PictureView;

// One style picture of the strip or the sheet's grid: the picture view fills the tile within its
// frame, the corners rounded; the frame shows the accent gradient while the tile is selected.
class StyleTile : public QWidget {
    Q_OBJECT
public:
    // Takes `picture`. `frameWidth` and `radius` in logical pixels.
    StyleTile(PictureView *picture, int frameWidth, int radius, QWidget *parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    PictureView *picture() const { return m_picture; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    class Frame;

    PictureView *m_picture;
    Frame *m_frame;
    int m_frameWidth;
    int m_radius;
    bool m_selected = false;
};
