#include "support/gentle_process.h"

#include "support/test_support.h"

GentleProcess::~GentleProcess()
{
    // The wait runs the event loop: what the test connected to this process's signals may have
    // gone before it (a member declared after it), and must not hear its last output.
    disconnect(this, nullptr, nullptr, nullptr);
    end();
}

void GentleProcess::end(int windDownMs)
{
    if (state() == QProcess::NotRunning)
        return;
    terminate();
    if (TestSupport::waitUntil([this] { return state() == QProcess::NotRunning; }, windDownMs))
        return;
    kill();
    waitForFinished();
}
