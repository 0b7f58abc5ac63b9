#pragma once

#include <QtGlobal>

// True once the process has ended: it is gone, or only its exit status waits to be collected.
bool processEnded(qint64 pid);
