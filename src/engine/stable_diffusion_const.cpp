/*
 * Gives out the sampler names and the model name as lists that are built on the first call and
 * then shared.
 */
#include "engine/stable_diffusion_const.h"

namespace StableDiffusionConst {

const QStringList &samplingList()
{
    static const QStringList list = {
        "DPM++ 2M Karras", "DPM++ SDE Karras", "DPM++ 2M SDE Exponential", "DPM++ 2M SDE Karras",
        "Euler a", "Euler", "LMS", "Heun", "DPM2", "DPM2 a", "DPM++ 2S a", "DPM++ 2M", "DPM++ SDE",
        "DPM++ 2M SDE", "DPM++ 2M SDE Heun", "DPM++ 2M SDE Heun Karras", "DPM++ 2M SDE Heun Exponential",
        "DPM++ 3M SDE", "DPM++ 3M SDE Karras", "DPM++ 3M SDE Exponential", "DPM fast", "DPM adaptive",
        "LMS Karras", "DPM2 Karras", "DPM2 a Karras", "DPM++ 2S a Karras", "Restart",
    };
    // The static list lives until the program ends, so the returned reference stays valid and
    // callers need no copy.
    return list;
}

const QStringList &modelList()
{
    static const QStringList list = {"Pixvane-Model"};
    return list;
}

} // namespace StableDiffusionConst
