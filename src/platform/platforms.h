#pragma once

#include <QString>

// The platform families the native bridge knows, in their index order.
enum class Platforms { qmAndroid, hwAndroid, qmIos, hwIos, web };

// "Platforms." and the value's name, as the bridge's logs and the native side write it.
QString platformsText(Platforms platform);
