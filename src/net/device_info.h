#pragma once

#include <QString>

// What the usage log tells about the machine.
namespace DeviceInfo {

// The product id of the Windows installation; "0" on other systems.
QString productId();
// "win<major>|<release id>" on Windows, "mac|<model>|<OS release>" on macOS, "" elsewhere.
QString systemDescription();

} // namespace DeviceInfo
