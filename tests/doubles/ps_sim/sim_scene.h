#pragma once

#include "sim_color_mode.h"
#include "sim_photoshop.h"

#include <nlohmann/json.hpp>

#include <QColor>
#include <QImage>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

// What the simulated Photoshop has open when it starts: documents of any simulated mode and depth,
// with a selection or none, extra layers over the picture, the front document and the ruler unit
// the user left set.
struct SimScene {
    struct Layer {
        QString name;
        QColor color;
        QRect area;  // painted with `color`; the rest of the layer is transparent
        bool visible = true;
    };
    struct Document {
        QString name = QStringLiteral("Untitled-1");
        QSize size{1024, 768};
        SimColorMode mode = SimColorMode::rgb;
        int bits = 8;
        double resolution = 300;
        double zoom = 1.0;
        std::optional<QRect> selection;
        bool ellipticSelection = false;
        // The background's picture; null: picture(size).
        QImage background;
        // Layers over the background picture, the top one first.
        std::vector<Layer> layers;
        // Index into the layers with the background last; -1: the background.
        int activeLayer = -1;
    };

    std::vector<Document> documents;
    int active = 0;  // index of the front document
    int rulerUnits = SimPhotoshop::centimetres;

    // One RGB document of `size` with a rectangular selection (none when `selection` is empty).
    static SimScene single(QSize size, QRect selection);
    // {"rulerUnits": "px"|"cm", "active": 0, "documents": [{"name", "size": [w, h], "mode":
    // "rgb"|"cmyk"|"grayscale", "bits", "resolution", "zoom", "selection": [l, t, r, b],
    // "ellipse": bool, "layers": [{"name", "color": "#rrggbb", "rect": [l, t, r, b], "visible"}],
    // "activeLayer"}]}
    static std::optional<SimScene> fromJson(const nlohmann::ordered_json &json, QString *error);

    SimPhotoshop build() const;

    // The picture every document shows: a gradient under a grid, so every crop differs.
    static QImage picture(QSize size);
};
