#pragma once

#include "core/json.h"
#include "service_error.h"

#include <QImage>

#include <optional>
#include <string>
#include <vector>

// The ControlNet extension's handling of the units in "alwayson_scripts": the release before its
// unit handling changed (1.1.443: units are plain records, enabled unless told otherwise, and
// every fault only logged) and the current one (1.1.455: units are validated before generation,
// a refused unit fails the whole request, units not enabled are skipped). In both a fault found
// while the picture is made (no model, a picture or mask that does not decode, a mask of another
// size than its picture) is logged and the picture made without any unit.
class SdControlNet {
public:
    enum class Version { missing, legacy, current };

    struct Unit {
        std::string module;
        std::string model; // as resolved from the model list; "" for modules that need none
        double weight = 1;
        QImage image;
    };
    struct Outcome {
        std::vector<Unit> applied;       // units that shape the picture
        std::vector<std::string> logged; // faults the service only logs (the info's "ControlNet errors")
        std::optional<ServiceError> error;
    };

    // `script` is the value under the "controlnet" key; `unitCount` the option
    // "control_net_unit_count". Pictures are decoded only for units that get applied.
    static Outcome run(Version version, const Json &script, const std::vector<std::string> &models, int unitCount);

    // The list entry a unit's "model" names: the exact entry, else the entry whose name without its
    // bracketed hash equals it (any case), else the shortest entry containing it. A wrong hash in
    // brackets matches nothing.
    static std::optional<std::string> resolveModel(const std::vector<std::string> &models, const std::string &name);
    static bool knownModule(const std::string &module);
    // The /controlnet/version answer.
    static int versionNumber(Version version);
};
