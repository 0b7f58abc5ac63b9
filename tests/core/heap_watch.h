#pragma once

#include <QtGlobal>

// The heap the calling thread holds through operator new (the standard containers, the JSON
// library), counted in the usable bytes the allocator gives each request from fresh memory, and
// its high-water mark. The program replaces
// the global operator new and delete to count them; Qt's own containers allocate with malloc and
// are not counted.
namespace HeapWatch {

qint64 held();
// The high-water mark starts again from what is held now.
void resetPeak();
qint64 peak();

} // namespace HeapWatch
