#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

class QVariantAnimation;

// Shows one picture that may arrive later: a placeholder while it loads, the picture (faded in)
// once it is there, or the error view when it cannot be had. The error view is a transparent box
// holding its picture at the given size in the middle; without a picture the box stays empty.
class PictureView : public QWidget {
    Q_OBJECT
public:
    enum class Fit { cover, contain, fill };
    enum class State { loading, loaded, failed };

    // `size` fixes the view's size when valid (either side may be 0 for "not given").
    PictureView(Fit fit, QSize size, QWidget *parent = nullptr);

    State state() const { return m_state; }
    Fit fit() const { return m_fit; }
    const QImage &picture() const { return m_picture; }
    // What shows in the loading or failed state (the placeholder or the error picture).
    const QPixmap &stand() const { return m_stand; }

    void showLoading(const QPixmap &placeholder);
    void showPicture(const QImage &picture, int fadeMs);
    void showError(const QPixmap &picture, QSize pictureSize);

    QSize sizeHint() const override;

signals:
    void stateChanged(PictureView::State state);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void showStand(State state, const QPixmap &picture, QSize pictureSize);
    void drawPicture(QPainter &painter);

    Fit m_fit;
    QSize m_size;
    State m_state = State::loading;
    QImage m_picture;
    QPixmap m_stand;
    QSize m_standSize;
    QVariantAnimation *m_fade = nullptr;
};
