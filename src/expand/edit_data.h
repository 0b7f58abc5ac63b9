#pragma once

#include "expand/anchor_type.h"
#include "model/global_const.h"
#include "model/ps_config.h"

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

// The geometry of the expand editor: the exported picture shown inside a frame that is the canvas
// of the result. What lies in the frame outside the picture is what the engine fills.
//
// Three coordinate systems meet here. Editor coordinates have their origin at the editor's top-left
// corner. Frame space is editor space shifted by margin() on both axes; every rectangle stored here
// is in frame space. Output pixels: a length L in editor units is L * outSizeRatio / zoom pixels.
//
// The model draws nothing and handles no input: the editor view calls it and redraws. Everything
// runs on the window's UI thread.
class EditData {
public:
    // What the model asks of its window: a toast for a refused or clamped size, and a redraw after
    // a frame drag step that changed the frame. Either may be empty.
    struct Hooks {
        std::function<void(const QString &)> toast;
        std::function<void()> redraw;
    };

    static constexpr double maxPx = 2048;  // the largest output side
    static constexpr double minPx = GlobalConst::minAreaSizeExtendPic.width();  // the smallest output side
    // A pointer travel of this many editor units (times the picture's share of the first frame's
    // height) changes the scale of a corner scaling by 1.0.
    static constexpr double scaleTravel = 600;

    // The constants in design units of this window's display (sd()).
    explicit EditData(Hooks hooks = {});

    void setHooks(Hooks hooks) { m_hooks = std::move(hooks); }

    PSConfig psConfig;             // set once before the first layout; `size` is the picture's
    QRectF imgRect;                // the picture as shown
    QRectF oriImgRect;             // the picture before the user scaled it (only its width is read)
    QSizeF canvasSize;             // the editor's size at the last layout
    double zoom = 1.0;             // view zoom; 1.0 after a layout
    QRectF oriCropRect;            // the first frame: the largest that fits the editor
    double outSizeRatio = 1.0;     // output pixels per editor unit at zoom 1
    std::optional<QRectF> cropRect;  // the frame; none before a layout and when one is due
    std::optional<QPointF> dragOriginOffset;      // pointer where a frame drag began
    std::optional<QRectF> dragOriginCropRect;     // the frame when a frame change began
    std::optional<AnchorType> dragAnchor;         // the frame handle being dragged
    std::optional<QPointF> imgDragOriginOffset;   // pointer where a picture move began
    std::optional<QRectF> imgDragOriginRect;      // the picture when its move began
    std::optional<AnchorType> scaleAnchor;        // the corner (or centre) of a running scaling
    std::optional<QRectF> scaleOriginRect;        // the picture when the scaling began
    double imgRectTempScale = 0.0;  // the running scaling's factor: 1.0 at its start, 0.0 after
    QSizeF handleSize;              // a frame handle bar: sd(30) long, sd(7) thick
    double cornerRadius = 0;        // the picture's corner dots: sd(3)
    int resizing = 0;               // 1 while the window is being resized

    // The distance from the editor's edges to the first frame: half a handle bar plus 30 (a plain
    // editor length).
    double margin() const;
    // 10 and 2048 output pixels in editor units.
    double minUISize() const;
    double maxUISize() const;

    // Whether the editor has a frame. A layout makes none while the editor or the picture has no
    // usable size (a side that is 0, negative or not a number), so nothing can be generated then.
    bool hasFrame() const { return cropRect.has_value(); }

    // Lays the frame and the picture out for an editor of `size` (nothing when a frame exists):
    // the first frame fills the editor and is 2048 px on its long side; the picture stands at its
    // own pixel size (grown to 30 % or shrunk to 80 % of the frame where it is too small or larger
    // than the largest output), and the frame is then made to fit it.
    void initSize(QSizeF size);
    // Whether initSize must run for an editor of this size; forgets the frame when the size
    // changed. Never while the window is being resized, and not again for the editor size and
    // picture size of a layout that made no frame.
    bool checkNeedResetSize(double width, double height);

    // The frame's output size, each side at most 2048, to the millionth of a pixel; zero without
    // a frame.
    QSizeF getOutImgSize() const;
    // Makes the frame that output size about its centre, clamped to 10..2048 (a toast names each
    // limit that was crossed). True when the frame changed.
    bool setTargetSize(double width, double height);

    double convertUIToPx(double length) const;
    double convertPxToUI(double pixels) const;

    // A frame handle drag: start, steps with the pointer's displacement since the start, end.
    void onCropDragStart(AnchorType anchor, QPointF pointer);
    void moveUpdate(AnchorType anchor, QPointF displacement);
    // Re-centres the frame on the first frame's centre and zooms the view so the frame fits.
    void onCropDragEnd();

    // A picture move: its start, and the picture `start` moved by `displacement`, its centre kept
    // inside the frame (edges included).
    void onImgMoveStart(QPointF pointer);
    void onImgMove(QRectF start, QPointF displacement);
    void onImgMoveEnd();

    // A scaling of the picture about the corner opposite `anchor` (or about its centre).
    void onImgDragScaleStart(AnchorType anchor);
    // Adds `step` to the running factor; a shrinking step that would make the picture's shorter
    // side smaller than 10 output pixels is refused with a toast.
    void onImgDragScaleUpdate(double step);
    void onImgDragScaleEnd();
    // The step of one pointer update of a corner drag: `inBox` is the pointer in the corner's hit
    // box as it stood when the drag began, `travel` the length of the pointer's movement since
    // the previous update. Outward beyond the line through the corner grows the picture.
    double scaleStep(QPointF inBox, double travel) const;
    // The y of the line through the picture's `anchor` corner parallel to its other diagonal, at
    // P.x; defined for the four picture corners.
    double getFuncY(AnchorType anchor, QPointF point) const;
    // The same corner of the picture at the scaling's start, plus `inBox`; zero for other anchors.
    QPointF convertToImgOffsetInDrag(QPointF inBox, AnchorType anchor) const;

    // A frame handle bar in editor coordinates; empty for an anchor that is none.
    QRectF getGestureRect(AnchorType anchor) const;
    // The square around a picture corner, in editor coordinates.
    QRectF GetImageGestureRect(AnchorType anchor) const;
    // The first-use guide's highlighted area (type 0) and the bands above, below, left and right
    // of it (types 1 to 4), in editor coordinates: the picture at guide step 0, else the frame
    // grown by half a handle's thickness.
    QRectF getRectOut(int type, int guideStep) const;

    // A rectangle of frame space in editor coordinates.
    QRectF toEditor(const QRectF &rect) const;

    // The toast texts.
    static QString largestSizeText();
    static QString smallestSizeText();
    static QString smallestScaleText();

private:
    struct LayoutInputs {
        QSizeF editor;
        QList<double> picture;
    };

    void toast(const QString &text) const;
    bool failedBefore(QSizeF editor) const;

    Hooks m_hooks;
    // What the last layout that made no frame was given; the same again cannot make one.
    std::optional<LayoutInputs> m_failedLayout;
};
