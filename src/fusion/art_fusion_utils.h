#pragma once

#include <QString>

class PicItem;

// The addresses of style pictures, and what a picture picked from disk must be to become the style.
namespace ArtFusionUtils {

// The side of the box a picked picture is read into to learn that it reads whole: the custom
// tile's at scale 2.
inline constexpr int pickedCheckSidePx = 164;

// The address a style picture is shown from and sent to the engine with. A picture the user
// picked is its local file, in whatever absolute form the platform gave it. Any other name comes
// from the backend: an http(s) address stays as it is, everything else is a file of the CDN's
// style folder, percent-encoded, so that no backend name can turn into a local path or another
// host ("/etc/x" and "C:\x" are CDN names too).
QString FormateImgUrl(const PicItem &item, const QString &cdnBase);

// Whether `text` is an http or https address (in any case).
bool isWebAddress(const QString &text);

// The CDN's square thumbnail of a web address, `side` pixels wide (its own query, the version
// among it, is dropped); any other address unchanged.
QString thumbnail(const QString &address, int side);

// Whether the file at `path` may be the custom style, as the refusal says it must be: a PNG,
// JPEG, WebP or BMP picture the program reads whole, from a file that is not cut short, no side
// past PictureLimits::largestSelectionPx. Every row is read, shrunk to a tile where the format
// allows: call it on a worker thread.
bool readsAsPickedStyle(const QString &path);

// The style strength a picture brings: its extra data's numeric "weight", else 1.0.
double styleWeight(const PicItem &item);

} // namespace ArtFusionUtils
