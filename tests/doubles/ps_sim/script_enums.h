#pragma once

#include <QString>

#include <utility>
#include <vector>

// The scripting constants the simulator knows, with the numbers Photoshop's object model gives
// them. Scripts see each as an object (`Units.PIXELS`) that DOM calls accept; a plain number in
// its place is refused, as constants are objects in ExtendScript.
namespace ScriptEnums {

struct Enumeration {
    const char *type;
    std::vector<std::pair<const char *, int>> values;
};

const std::vector<Enumeration> &all();
// The constant's name ("PIXELS") for `number`; empty when the enumeration has none.
QString nameOf(const QString &type, int number);

} // namespace ScriptEnums
