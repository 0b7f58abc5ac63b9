#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRectF>

class EditData;

// One off-screen scene of the expand editor, for the engine's inputs: the editor's canvas times
// `scale`, white with a black box where the picture lies (the mask), or grey with the picture
// stretched into that box (the extended picture). Nothing else of the editor is part of it.
//
// Only the frame's part of the canvas is ever rendered, as the cut the engine receives: origin and
// size rounded to whole pixels. Its pixels are those of the whole canvas at that place, and its size
// stays near the AI size however small the frame (a whole canvas at the scale of a 10 px frame
// would be some 112,000 x 77,000 pixels).
//
// Plain data and QPainter on a QImage: it renders on any thread.
class GetCropFrameUICapture {
public:
    static constexpr unsigned fillGrey = 0xFF717171;

    GetCropFrameUICapture(const EditData &data, double scale, bool mask);

    bool isMask() const { return m_mask; }
    // The frame in canvas pixels: x = round((frame.left + margin) * scale), y likewise, and
    // width and height round(frame side * scale), halves away from zero.
    QRect cut() const { return m_cut; }
    // The frame's size times the scale, unrounded.
    QSizeF exactSize() const { return m_frame.size(); }
    // White for the mask, the fill grey for the extended picture.
    QColor background() const;

    // The whole pixels of a picture of `size` that show in the cut (rounded outward, inside the
    // picture); empty when none does.
    QRect sourceRegion(QSize size) const;
    // Where the part `region` of a picture of `size` lies, in the cut's pixels.
    QRectF regionBox(QRect region, QSize size) const;

    // The cut: the background, and the black box (mask) or `part` stretched over `partBox`.
    // A null picture when the cut has no pixel or cannot be allocated.
    QImage render(const QImage &part = QImage(), QRectF partBox = QRectF()) const;

private:
    bool m_mask;
    QRectF m_frame;    // the frame in canvas pixels
    QRectF m_picture;  // the picture's box in canvas pixels
    QRect m_cut;
};
