#pragma once

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <memory>

class QVariantAnimation;
class SizedPicture;

// Shows one picture that may arrive later: a placeholder while it loads, the picture (faded in)
// once it is there, or the error view when it cannot be had. The error view is a transparent box
// holding its picture at the given size in the middle; without a picture the box stays empty.
// The picture is handed in whole (showPicture), or drawn from the window's tiles at the view's
// size (showSized).
class PictureView : public QWidget {
    Q_OBJECT
public:
    enum class Fit { cover, contain, fill };
    enum class State { loading, loaded, failed };

    // `size` fixes the view's size when valid (either side may be 0 for "not given").
    PictureView(Fit fit, QSize size, QWidget *parent = nullptr);
    ~PictureView() override;

    State state() const { return m_state; }
    Fit fit() const { return m_fit; }
    // What the view draws; null while it has nothing to draw.
    QImage picture() const;
    // What shows in the loading or failed state (the placeholder or the error picture).
    const QPixmap &stand() const { return m_stand; }

    void showLoading(const QPixmap &placeholder);
    void showPicture(const QImage &picture, int fadeMs);
    void showError(const QPixmap &picture, QSize pictureSize);
    // Shows `picture`'s address: `placeholder` while it loads, then its picture decoded for the
    // view's size in device pixels once the view has a size (it was resized or laid out), or for
    // the picture's own size when `natural`; `failure` at `failureSize` when it cannot be had.
    void showSized(std::unique_ptr<SizedPicture> picture, const QPixmap &placeholder, const QPixmap &failure,
                   QSize failureSize, int fadeMs, bool natural = false);
    QSize sizeHint() const override;
    // Rounds the view's corners by `radius` logical pixels, with soft edges, whatever it shows.
    void setCornerRadius(double radius);

signals:
    void stateChanged(PictureView::State state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void showStand(State state, const QPixmap &picture, QSize pictureSize);
    void drawPicture(QPainter &painter);
    void fade(int fadeMs);
    void fitSized();
    void sizedChanged();

    Fit m_fit;
    QSize m_size;
    State m_state = State::loading;
    QImage m_picture;
    QPixmap m_stand;
    QSize m_standSize;
    QVariantAnimation *m_fade = nullptr;
    std::unique_ptr<SizedPicture> m_sized;
    QPixmap m_failure;
    QSize m_failureSize;
    int m_fadeMs = 0;
    bool m_natural = false;
    double m_radius = 0;
};
