#pragma once

#include <QString>

// How the engine in use is connected. Index order is fixed: connected, disconnected, connecting.
enum class AIConnState { connected, disconnected, connecting };

// "AIConnState." followed by the value's name.
QString aiConnStateText(AIConnState state);
