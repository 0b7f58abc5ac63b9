/*
 * Turns the largest padded selection into one decode limit, shared by Qt and the program's own
 * bounds.
 */
#include "picture/picture_limits.h"

#include <QImageReader>

namespace PictureLimits {

int decodeLimitMb()
{
    constexpr qint64 side = largestSelectionPx + 2 * selectionPaddingPx;
    constexpr qint64 bytes = side * side * 4;
    constexpr qint64 mb = 1024 * 1024;
    // Rounded up: 8204 px square takes 269,222,464 bytes, so 257 MB.
    return static_cast<int>((bytes + mb - 1) / mb);
}

qint64 decodeLimitBytes()
{
    return qint64(decodeLimitMb()) << 20;
}

void install()
{
    QImageReader::setAllocationLimit(decodeLimitMb());
}

} // namespace PictureLimits
