#pragma once

#include <QString>

class QIODevice;

// Whether a picture file goes on to the end of its coded picture, where its format marks that end.
// The readers take a file cut short: a JPEG's rows past the cut come out grey (libjpeg is handed
// an end marker), a BMP's are left black, and only a PNG cut before its last row gives nothing. A
// picture the user hands in to be sent on as it is (the custom style) must be whole, which the
// readers cannot tell. Nothing is decoded: the walk steps over the file's pieces by their lengths,
// and reads a JPEG's coded data once to find its markers. Call it on a worker thread: a file may
// take hundreds of MB.
namespace PictureEnd {

// For a PNG, a JPEG, a WebP or a BMP, the formats a user picks a picture in, at the device's
// position (random access; kept): a PNG to its end chunk, a JPEG to the end marker after its
// scans, a WebP to the length its RIFF header gives, a BMP to the end of its rows (or of its
// run-length codes). False for any other bytes.
bool reached(QIODevice *device);
bool reached(const QString &path);

} // namespace PictureEnd
