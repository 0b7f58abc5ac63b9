/*
 * Brings up the demo's peers in this process and runs two programs beside them. Seeding is waited
 * for to its end, because the data folder it writes is what the main program starts from. The main
 * program is then launched with an environment that carries the peers' addresses, so the peers
 * must outlive it.
 */
#include "demo_peers.h"

#include "trace_file.h"

#include <gtest/gtest.h>

DemoPeers::DemoPeers()
{
    backend.backend->setMachineBase(machine.baseUrl());
    EXPECT_TRUE(sdServer.listen());
    PsSimulator::Options options;
    options.delayMs = 0;
    options.scene = SimScene::single(documentSize, selection);
    photoshop = std::make_unique<PsSimulator>(options);
    // Port 0 takes a free port; start() hands the program the one that was chosen.
    EXPECT_TRUE(photoshop->start(0));
}

bool DemoPeers::seed(bool cloud) const
{
    QStringList arguments{QStringLiteral("--sd-host"), sdServer.baseUrl()};
    if (cloud)
        arguments << QStringLiteral("--cloud");
    QProcess seeding;
    seeding.setProcessChannelMode(QProcess::ForwardedChannels);
    seeding.start(QStringLiteral(DEMO_SEED), arguments);
    // A crash or a non-zero exit code counts as failure, and so does running past 30 s, where the
    // QProcess destructor kills the child.
    return seeding.waitForFinished(30000) && seeding.exitStatus() == QProcess::NormalExit && seeding.exitCode() == 0;
}

bool DemoPeers::start(QProcess &program, const TraceFile &trace) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PIXVANE_TRACE_FILE"), trace.path());
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    for (const auto &[name, value] : backend.settings())
        environment.insert(name, value);
    environment.insert(QStringLiteral("PIXVANE_CDN_URL"), cdn.url(QString()));
    environment.insert(QStringLiteral("PIXVANE_PS_PORT"), QString::number(photoshop->port()));
    // The installations and the plug-in the program ships with, as a development build finds them.
    environment.insert(QStringLiteral("PIXVANE_ENV_DIR"), QStringLiteral(PIXVANE_ENV_ASSETS));
    program.setProcessEnvironment(environment);
    // Its output reaches the test's when the test asks for logs (PIXVANE_TEST_LOG).
    if (qEnvironmentVariableIsEmpty("PIXVANE_TEST_LOG"))
        program.setStandardOutputFile(QProcess::nullDevice());
    program.setProcessChannelMode(QProcess::ForwardedChannels);
    program.start(QStringLiteral(PIXVANE_EXECUTABLE), {});
    // True means that the process runs, not that its window is up; for that, callers have the
    // trace.
    return program.waitForStarted();
}
