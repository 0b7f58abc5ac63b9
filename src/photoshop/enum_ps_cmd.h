/*
 * Pairs each Photoshop command with its text, spelled like the enumerator.
 */
#pragma once

#include <QString>

// The Photoshop commands of a generation.
enum class EnumPSCmd {
    getConfig,
    getImage,
    pushImage,
};

namespace EnumPSCmdExtension {

inline QString name(EnumPSCmd cmd)
{
    switch (cmd) {
    case EnumPSCmd::getConfig:
        return QStringLiteral("getConfig");
    case EnumPSCmd::getImage:
        return QStringLiteral("getImage");
    case EnumPSCmd::pushImage:
        return QStringLiteral("pushImage");
    }
    // Reached only by a value outside the enumerators, which yields a null QString.
    return {};
}

} // namespace EnumPSCmdExtension
