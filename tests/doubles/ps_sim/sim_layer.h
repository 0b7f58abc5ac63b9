#pragma once

#include "sim_raster.h"

#include <QImage>
#include <QString>

// One art layer of a simulated document. Its pixels always cover the whole canvas: what a move
// pushes off the canvas is lost, as the simulator keeps no pixels beyond it.
struct SimLayer {
    int id = 0;
    QString name;
    bool visible = true;
    double opacity = 100;  // percent
    bool background = false;
    SimRaster pixels;
    QImage mask;  // layer mask, Grayscale8 over the canvas; null: none

    // What the layer shows: its pixels through its mask.
    SimRaster shown() const { return mask.isNull() ? pixels : pixels.masked(mask); }
};
