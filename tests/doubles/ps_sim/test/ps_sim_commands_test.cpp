// The commands the demo's user types (ps-sim --select, --front), as the program, against a
// simulator in this process: a command returns once what it asked for is done in the simulator,
// so whatever the user does next meets the document as the command left it.
#include "ps_simulator.h"

#include <QProcess>

#include <gtest/gtest.h>

#include <optional>

namespace {

struct Ran {
    int exitCode = -1;
    QByteArray errors;
};

Ran psSim(int port, QStringList arguments)
{
    QProcess program;
    program.start(QStringLiteral(PS_SIM_PATH), arguments << QStringLiteral("--port") << QString::number(port));
    // The command itself gives the simulator a minute.
    if (!program.waitForFinished(90000) || program.exitStatus() != QProcess::NormalExit)
        return {};
    return {program.exitCode(), program.readAllStandardError()};
}

// A script of the program's that the simulator holds before running it, as a long upscale keeps
// the scripts after it waiting.
const QString longScript = QStringLiteral("/*pixvane:params*/{}/*pixvane:params-end*/\n$.writeln('long');");

} // namespace

TEST(PsSimCommands, selectBehindALongScript_returnsOnceTheSelectionIsMade)
{
    PsSimulator::Options options;
    options.fault = PsSimulator::Fault::slow;
    options.delayMs = 2000;
    PsSimulator sim(options);
    ASSERT_TRUE(sim.start(0));
    const std::pair<const char *, QRect> cases[] = {
        {"10,20,110,220", QRect(10, 20, 100, 200)},
        {"none", QRect()},
    };
    for (const auto &[bounds, selection] : cases) {
        SCOPED_TRACE(bounds);
        sim.runScript(longScript);
        const Ran ran = psSim(sim.port(), {QStringLiteral("--select"), QLatin1String(bounds)});
        ASSERT_EQ(ran.exitCode, 0) << ran.errors.constData();
        // No wait here: the command's return is the moment the user may act on.
        EXPECT_EQ(sim.snapshot().active()->selectionBounds(), selection);
    }
}

TEST(PsSimCommands, nothingToActOn_failsSayingWhy)
{
    PsSimulator::Options options;
    options.scene.documents.clear();
    PsSimulator sim(options);
    ASSERT_TRUE(sim.start(0));
    struct Case {
        QStringList arguments;
        const char *said;
    };
    const Case cases[] = {
        {{QStringLiteral("--select"), QStringLiteral("1,1,5,5")}, "failed: "},
        {{QStringLiteral("--select"), QStringLiteral("none")}, "failed: "},
        {{QStringLiteral("--front"), QStringLiteral("1")}, "no document 1; open: none"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Ran ran = psSim(sim.port(), c.arguments);
        EXPECT_EQ(ran.exitCode, 1);
        EXPECT_TRUE(ran.errors.contains(c.said)) << ran.errors.constData();
    }
}
