// IAIMachine: an engine whose jobs run on a generation machine the backend assigns.

#include "engine/i_ai_machine.h"

// Out of line, so the interface's type information lives in the engine module alone and the cloud
// road's cast finds it from any module.
IAIMachine::~IAIMachine() = default;
