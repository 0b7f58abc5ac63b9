#pragma once

#include <QImage>

// A picture as a read gave it, and whether the file held the whole picture by its reader's own
// account. A JPEG cut short shows its missing rows grey, which is what a tile wants; a file sent
// on as it is (a custom style) must be whole, and only the reader that went through it can say so.
struct PictureRead {
    QImage picture;
    // The reader took every row of the picture from the file (a JPEG of many scans: every scan,
    // to its end marker) without running out of bytes or failing: libpng decoded every row,
    // libjpeg gave the last row and was never handed the end marker it gets where the file runs
    // out, Qt's WebP reader (which refuses a file shorter than its RIFF header says) gave a
    // picture, Qt's BMP reader never asked for a byte past the end (a BMP it ran out of gives no
    // picture). False for a null picture, for a read of a part whose reader stopped above the
    // picture's last row, and for the formats whose readers tell nothing of it (GIF, an icon's
    // bitmap).
    bool whole = false;
};
