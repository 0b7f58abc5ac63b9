#pragma once

#include <QString>

// A failure of a simulated scripting call, as ExtendScript reports it: a message and an error
// number. Thrown inside the simulator's C++ and turned into a script exception at the boundary.
struct ScriptError {
    // Photoshop's catch-all: "General Photoshop error occurred. ..."
    static constexpr int general = 8800;
    static constexpr int illegalArgument = 1220;
    static constexpr int noSuchElement = 1302;
    static constexpr int notSimulated = 9999;

    QString message;
    int number = general;
};
