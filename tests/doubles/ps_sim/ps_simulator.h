#pragma once

#include "sim_photoshop.h"
#include "sim_scene.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Stands in for the Photoshop plug-in and for Photoshop: hosts JsxCommand on a loopback port,
// checks each command as the plug-in does, and runs every script it accepts in a simulated
// ExtendScript engine against simulated documents, one script at a time in the order they came,
// as Photoshop does. What a script writes (config.json, the pictures, the callback file) is what
// the library wrote. The fault modes make the plug-in fail the way a real one does.
class PsSimulator {
public:
    enum class Fault {
        none,
        slow,           // the script starts after the delay
        staleTagFirst,  // an answer with an old tag first, the script after the delay
        partialWrite,   // the script's answer arrives in two halves, the delay apart
        noAnswer,       // the script runs, but its answer never reaches the file
        code1002,       // the plug-in answers "no selection" without running the script
        code1999,       // the plug-in answers its own failure without running the script
        notListening,   // no server at all
        holdsCall,      // takes the call and answers it only when released (Photoshop under a modal
                        // dialog, a hung script engine); the scripts then run in the order they came
    };

    // The plug-in's answer to a command it refuses (not "jsx", or with a parameter).
    static constexpr int refusedCode = -1006;

    struct Options {
        Fault fault = Fault::none;
        int delayMs = 300;
        SimScene scene = SimScene::single({1024, 768}, {100, 120, 400, 300});
        QString pluginMessage = QStringLiteral("插件内部错误: the script stopped");
        // When set: every script received is kept as scripts/<n>.jsx, numbered on from the
        // scripts an earlier run left there, and state.json describes the open documents after
        // each script.
        QString recordDir;
    };

    // How one script ended in the simulated engine.
    struct Run {
        QString call;  // the script's last line
        bool completed = false;
        QString error;
    };

    static std::optional<Fault> faultFromName(const QString &name);

    explicit PsSimulator(Options options);
    ~PsSimulator();

    // Listens on 127.0.0.1:port (0: a free port). False for the not-listening fault or when the
    // port is taken.
    bool start(int port);
    void stop();
    int port() const;

    // Scripts received so far, in order.
    QStringList scripts() const;
    // Ends the hold of the holdsCall fault, as the user closing Photoshop's dialog would: the calls
    // held are answered, their scripts run, and later calls are answered at once.
    void release();
    // Calls held so far and not yet answered.
    int heldCalls() const;
    // Runs a script as a user would from Photoshop's menu, after those already waiting.
    void runScript(const QString &script);
    // Waits until every script received so far has run; false on time-out.
    bool waitIdle(int timeoutMs) const;
    // Copies of the state and of the runs, taken between scripts.
    SimPhotoshop snapshot() const;
    QList<Run> runs() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
