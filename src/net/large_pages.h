#pragma once

#include <QByteArray>

// Large blocks the program writes through once as they fill (an answer's body as it arrives, a
// picture's text read out of its answer). Page by page, the first write of each 4 KB page of a
// fresh block cost more than the work that filled it: on the machines measured a 64 MB body took
// 350-500 ms to fault in, 10 ms in large pages.
namespace LargePages {

// Asks the system to back the large pages lying wholly inside `block`'s room with large pages,
// where it offers them (Linux's transparent huge pages); nothing for a block of less than two.
// Only room the block's owner fills is advised, so no more memory is taken than the block's.
void advise(QByteArray &block);

} // namespace LargePages
