#pragma once

#include "expand/anchor_type.h"

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>

class EditData;
class ICropFrameHost;

// The expand editor as the user sees and touches it, drawn from the window's EditData: a dark
// ground, the frame as a white checkerboard, the exported picture, the outlines and handles, the
// help icon in the top-right corner and, over everything, the caller's overlay (the generating
// view). It keeps no geometry of its own: every gesture changes the model, asks the window to
// redraw and repaints.
//
// Its hit boxes, topmost first: the twelve frame handles (rightBottom2 on top, left at the
// bottom), the four picture corners, the picture itself. A press goes to the topmost box under
// the pointer, and a drag begins with the first move (a click changes nothing).
class GetCropFrameUI : public QWidget {
    Q_OBJECT
public:
    static constexpr unsigned groundColour = 0xFF414141;
    // The largest side of the picture kept for display: the frame's long side is 2048 output
    // pixels, so a larger picture shows no more detail in the editor.
    static constexpr int previewMaxSide = 2048;

    enum class HitKind { frameHandle, pictureCorner, picture };
    struct Hit {
        HitKind kind;
        AnchorType anchor;  // the handle or corner; center for the picture
        bool operator==(const Hit &) const = default;
    };

    GetCropFrameUI(std::shared_ptr<EditData> data, ICropFrameHost &host, const QPixmap &helpIcon,
                   QWidget *parent = nullptr);

    // The exported picture, decoded for display on a worker thread; the editor repaints when it
    // arrives (pictureLoaded). A later call wins over one still decoding.
    void setPicture(const QString &path);
    // A picture already decoded (no larger than previewMaxSide on its long side).
    void setPreview(QImage picture);
    const QImage &preview() const { return m_picture; }

    // The caller's top layer, laid over the whole editor (nothing removes it). The editor takes it.
    void setOverlay(QWidget *overlay);

    // Lays the model out anew when it asks for it (the first layout, or a new size while the window
    // is not being resized) and redraws; true when it did. Runs on every resize; the window calls it
    // once more when a resize of the window ends.
    bool relayout();

    // The topmost hit box under `point` (editor coordinates), if any.
    std::optional<Hit> hitAt(QPointF point) const;
    // The hit box of a frame handle or picture corner in editor coordinates.
    QRectF hitBox(const Hit &hit) const;

signals:
    void pictureLoaded();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    struct Gesture {
        Hit hit;
        QPointF press;
        QPointF last;
        QPointF boxOrigin;  // the hit box's top-left when the press came
        bool started = false;
    };

    void paintPicture(QPainter &painter) const;
    void begin(Gesture &gesture);
    void step(Gesture &gesture, QPointF pointer);
    void end(const Gesture &gesture);
    void changed();
    void placeChildren();

    std::shared_ptr<EditData> m_data;
    ICropFrameHost &m_host;
    QImage m_picture;
    quint64 m_pictureTicket = 0;
    QWidget *m_help = nullptr;
    QPointer<QWidget> m_overlay;
    std::optional<Gesture> m_gesture;
};
