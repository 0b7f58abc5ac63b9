#pragma once

#include "core/json_fwd.h"
#include "service_error.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

#include <optional>
#include <string>

// The pictures of the Stable Diffusion double: pictures in requests read as the service reads
// them, and made-up results that are deterministic and show what they were made from (a gradient
// picked by the prompt and seed, with the input picture showing through).
class SdPictures {
public:
    static constexpr int maxSide = 8192;

    struct Decoded {
        QImage image;
        std::optional<ServiceError> error;
    };
    // A picture field as decode_base64_to_image reads it: data: URLs, lenient base64, and
    // addresses (the double fetches nothing: local ones are refused as the service refuses them,
    // others fail as an unreachable download).
    static Decoded decode(const Json &value);

    // A generated picture of `size`; `input` (may be null) shows through with weight `inputWeight`.
    static QImage generate(QSize size, const std::string &prompt, long long seed, const QImage &input,
                           double inputWeight);
    // The grey map ControlNet's preprocessor would detect in `source`, at `size`.
    static QImage detectedMap(const QImage &source, QSize size);
    // Base64 text of the picture in the service's sample format ("png", "jpg", "webp").
    static QByteArray encode(const QImage &image, const std::string &format);
};
