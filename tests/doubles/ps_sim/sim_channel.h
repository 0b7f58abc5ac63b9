#pragma once

#include <QImage>
#include <QString>

// An alpha channel of a simulated document: a Grayscale8 plane over the canvas (white selected).
struct SimChannel {
    int id = 0;
    QString name;
    QImage plane;
};
