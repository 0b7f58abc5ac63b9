#pragma once

#include "core/json_fwd.h"
#include "expand/edit_data.h"
#include "model/params.h"
#include "model/ps_config.h"

#include <QSize>
#include <QString>

#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class GetCropFrameUICapture;

// The inputs of an expand generation, made from the editor as it stood when the generation began:
// in the generation's export folder, the part of the picture inside the frame at the picture's own
// resolution (extend-ori), the mask and the extended picture at the AI size, and the geometry in
// its configuration file. The window logic runs it on a first generation, before the engine.
//
// Pictures reach 8192 px a side: decoding, rendering and encoding run on worker threads, and only
// the frame's part of each scene is rendered.
class CropInputPreparation {
public:
    // Lets the window show its generating state before the work begins.
    static constexpr int settleMs = 500;
    static inline const QString captureFailedText = QStringLiteral("截图失败");

    struct Collaborators {
        std::function<void(const QString &)> toast;
        // The window's preview of the running generation: "" clears it, a path shows that picture.
        std::function<void(const QString &)> setPreview;
        // Shown when the editor has no frame (no usable layout), so there is nothing to capture.
        QString noFrameText;
    };

    struct Outcome {
        // The configuration as written into the export folder; nothing when the preparation stopped.
        std::optional<PSConfig> config;
        // Why it stopped (the toast that was shown).
        QString failure;

        bool ok() const { return config.has_value(); }
    };

    // `geometry` is a copy of the editor's model taken when the generation began: moving the frame
    // during the waits changes nothing of a preparation under way. `params` names the folder and
    // its files; `config` is the folder's configuration, returned with `zoom`, `size_expend`,
    // `size_ai` and `extra_data` replaced. A failed step shows its toast and stops: the engine
    // must not receive the plug-in's own selection mask at another size.
    static QCoro::Task<Outcome> run(EditData geometry, Params params, PSConfig config, Collaborators collaborators);

    // Writes the extend-ori file: a byte copy of the exported picture when all of it lies inside the
    // frame, else the part inside cut at its own pixels as JPEG. False when nothing was written.
    static QCoro::Task<bool> captureOriImage(EditData geometry, Params params);
    // Renders one scene's cut, widens it to `ai` with the scene's background (a 2 px fringe of its
    // own edge along the right and bottom) and writes it to `target`. The cut's size, or nothing
    // when the scene could not be rendered (or, for the extended picture, the exported picture at
    // `picturePath` not decoded) or the file not written.
    static QCoro::Task<std::optional<QSize>> capture(GetCropFrameUICapture scene, QString picturePath, QSize ai,
                                                     QString target);

    // The geometry the result is cut and placed by: "offset" (frame centre minus picture centre, in
    // output pixels), "scale" (the inverse of the user's scaling of the picture), "anchor" (the
    // picture's centre as fractions of the frame), "fixScale" 1 and "frame" (the frame's width and
    // height in output pixels, unrounded: the captured result is whole engine pixels, which at a
    // large scale lie more than a pixel of the document from the frame's edges).
    static Json extraData(const EditData &geometry);
};
