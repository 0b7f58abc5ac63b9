#pragma once

#include <QtGlobal>

// The largest picture the program decodes. Qt refuses to decode any picture above 128 MB (an RGBA
// picture of about 5800 px square), well below the largest selection a user works on.
namespace PictureLimits {

// The largest side of a selection, and the padding the script library exports around it
// (Params::forGeneration).
inline constexpr int largestSelectionPx = 8192;
inline constexpr int selectionPaddingPx = 6;

// What the largest padded selection needs in RGBA, in whole MB.
int decodeLimitMb();
qint64 decodeLimitBytes();

// Raises the process's decode limit (QImageReader::setAllocationLimit, one setting for every
// thread: it cannot bound one read below another). Called first thing in main(), before any
// picture is read. The bound of each read is set by the way in for pictures (PictureRegion) from
// the picture's own header, before Qt's reader of that one format is handed the picture; Qt's
// limit stays behind it for what the header could not foresee.
void install();

} // namespace PictureLimits
