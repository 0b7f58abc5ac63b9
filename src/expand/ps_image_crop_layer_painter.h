#pragma once

#include <QBrush>
#include <QImage>
#include <QPen>
#include <QSizeF>

class EditData;
class QPainter;

// Draws one layer of the expand editor from its geometry, in editor coordinates. The background
// layer lies under the picture: the frame as a white and light grey checkerboard. The overlay
// layer lies over it: the frame's blue outline, the picture's black outline with its corner dots,
// and the twelve blue handle bars.
class PSImageCropLayerPainter {
public:
    static constexpr unsigned frameBlue = 0xFF3DADFC;
    static constexpr unsigned checkerGrey = 0xFFCCCCCC;

    PSImageCropLayerPainter(const EditData &data, bool background);

    // Nothing without a frame.
    void paint(QPainter &painter, QSizeF size) const;
    // Whether a painter that replaces `previous` must paint again: only when it is of another kind.
    bool shouldRepaint(const PSImageCropLayerPainter &previous) const;

    bool isBackground() const { return m_background; }

private:
    void paintBackground(QPainter &painter) const;
    // White with grey squares of `side` from its top-left corner, at least `pixels` large.
    static const QImage &checkerboard(QSize pixels, double side, double ratio);
    void paintOverlay(QPainter &painter) const;

    const EditData &m_data;
    bool m_background;
    QPen m_frameOutline;
    QBrush m_handleFill;
    QPen m_pictureOutline;
    QBrush m_dotFill;
};
