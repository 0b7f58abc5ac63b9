#pragma once

#include <QProcess>

// A program a test starts, ended when the test is done with it, however the test ends, as the end
// of a session ends it: asked (SIGTERM), so that it winds down and removes what it made (a main
// window, its window host's socket), and killed only when it lingers. A killed program leaves
// those files behind for good.
class GentleProcess : public QProcess {
public:
    using QProcess::QProcess;
    ~GentleProcess() override;

    // Asks the program to end and waits for it, up to `windDownMs` before it is killed. The test's
    // event loop runs meanwhile: doubles in the test's process answer the program's last requests.
    void end(int windDownMs = 20000);
};
