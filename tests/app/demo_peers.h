#pragma once

#include "ai_machine_double.h"
#include "backend_for_start.h"
#include "cdn_double.h"
#include "ps_simulator.h"
#include "sd_webui_double.h"

#include <QProcess>

#include <memory>

class TraceFile;

// The peers scripts/run starts beside the program for the demo, on loopback in this process: the
// backend with its usage log, its CDN and the generation machine of cloud tasks; the Stable
// Diffusion web service with its ControlNet models; the plug-in simulator as Photoshop, with one
// document and a selection on it.
struct DemoPeers {
    // The simulator's document and its selection.
    static constexpr QSize documentSize{1024, 768};
    static constexpr QRect selection{100, 120, 400, 300};

    BackendForStart backend;
    CdnDouble cdn{backend.server};
    AiMachineDouble machine{backend.server, QStringLiteral("/machine")};
    HttpDoubleServer sdServer;
    SdWebuiDouble sd{sdServer};
    std::unique_ptr<PsSimulator> photoshop;

    DemoPeers();

    // The data folder as an earlier session left it (tests/doubles/demo_seed): the demo account
    // logged in, the web service in the engine list, and the current engine that service or,
    // with `cloud`, the cloud trial engine.
    bool seed(bool cloud) const;
    // Starts the program on the X server pointed at these peers, with the environment folder of
    // the checkout, tracing into `trace`.
    bool start(QProcess &program, const TraceFile &trace) const;
};
