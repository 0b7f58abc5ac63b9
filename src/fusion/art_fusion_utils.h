#pragma once

#include <QString>

class PicItem;

// The addresses of style pictures.
namespace ArtFusionUtils {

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

// The style strength a picture brings: its extra data's numeric "weight", else 1.0.
double styleWeight(const PicItem &item);

} // namespace ArtFusionUtils
