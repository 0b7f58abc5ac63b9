#pragma once

#include "core/json.h"

#include <QString>
#include <QStringList>

#include <optional>

class StableDiffusionAdvanceCfg;

// The request bodies of the Stable Diffusion web service, with keys in the order the engine has
// always sent them. Values the caller did not give go out as null; the settings of the operation
// are clamped to what the service can run with.
class StableDiffusionPayloads {
public:
    // The generation settings an operation's entry gives: the sampler ("Euler" when empty), at
    // least 10 steps and a guidance of at least 1. An entry without steps or guidance runs with
    // the defaults of a new entry.
    struct Settings {
        QString sampler;
        qint64 steps = 0;
        qint64 cfgScale = 0;
        double denoising = 0;
    };
    static Settings settingsOf(const StableDiffusionAdvanceCfg &entry);

    // The text-to-picture body, "alwayson_scripts" {} (ControlNet adds its units there).
    static Json txt2img(const Json &request, const Settings &settings);
    // The similar-picture body around one input picture (its base64 text, or a PictureJsonBody
    // placeholder).
    static Json img2img(const Json &request, const Settings &settings, Json initImage);
    // The single-picture upscale body, the picture given as for img2img.
    static Json extraSingleImage(const Json &upscalingResize, const Json &upscaler, Json image);

    // "alwayson_scripts" holding the ControlNet units.
    static Json controlNetScripts(Json units);

    // The service's spelling of `wanted` from its upscaler list ("SwinIR_4x" and "SwinIR 4x" are the
    // same upscaler on different installs): compared without case, blanks, "_" and "-". Nothing
    // when the list has no such upscaler.
    static std::optional<QString> matchUpscaler(const QStringList &names, const QString &wanted);
    // The entry of ControlNet's model list that `wanted` names: the same text, else the same file
    // name whatever its bracketed hash (the hash of a model file differs between its releases).
    static std::optional<QString> matchControlNetModel(const QStringList &models, const QString &wanted);
    // The first entry that contains `needle` (case-sensitive).
    static std::optional<QString> firstContaining(const QStringList &models, const QStringList &needles);
};
