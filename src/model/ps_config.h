#pragma once

#include "core/json.h"

#include <QList>
#include <QString>

// The document and selection geometry of one generation, written by the plug-in into the export
// folder's "config.json" and rewritten by the program when it adjusts the geometry. Everything the
// program does not use is carried through unchanged.
class PSConfig {
public:
    QString type;
    QString sizeType;
    double padding = 0;
    double zoom = 0;
    double canvas_zoom = 0;
    double canvas_horizontal = 0;
    double canvas_vertical = 0;
    QList<double> bounds;  // left, top, right, bottom of the selection
    QList<double> doc_size;
    QList<double> size;
    QList<double> size_ai;
    QList<double> size_expend;
    QList<double> size_expend_ori;
    QList<double> pos_ui;
    QList<double> pos_ui_size;
    QList<double> pos_center;
    QList<double> pos_lt;
    QList<double> pos_rb;
    Json extraData = Json::object();

    // Lenient: reals from numbers, bools (1/0) or numeric texts, else 0; list items from their
    // text form, 0 when that is not a number; a missing list is empty. null gives the defaults.
    static PSConfig fromJson(const Json &map);
    // The 19 keys in their fixed order, every number written as a real.
    Json toJson() const;

    bool operator==(const PSConfig &) const = default;
};
