// GoogleTest includes this file at the end of its printers' header, from the first folder of the
// include path that has it: this one comes before the installed, empty one for every test.
#pragma once

#include "support/qt_printers.h"
