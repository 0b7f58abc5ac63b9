#pragma once

#include "backend_for_start.h"
#include "http_double_server.h"
#include "ps_simulator.h"
#include "sd_webui_double.h"

#include <QRectF>
#include <QSizeF>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

class PSConfig;
class SimDocument;

// The engine list of the data folder with one current engine, the web service double at
// `sdServer`, whose configuration file `engineFile` holds no settings yet.
void writeWebServiceEngine(const HttpDoubleServer &sdServer, const QString &engineFile);

// Where an expand frame lies in the document's pixels, from the editor's geometry (`frame` and
// `picture` in the editor's units) and the export's configuration: the picture is the exported
// area, and the frame stands to it in the editor as it must in the document.
QRectF frameInDocument(const PSConfig &exported, const QRectF &frame, const QRectF &picture);

// Checks an inserted expand result: the document grew from `canvasBefore` just enough to hold
// `frame` (document pixels before the growth, reaching past the old canvas), and its top layer,
// named `layerName`, lays the picture of `resultFile` exactly over the frame.
void expectPlacedOverTheFrame(const SimDocument &document, const QSizeF &canvasBefore, const QRectF &frame,
                              const QString &layerName, const QString &resultFile);

// Everything a generation from the real main window talks to, on loopback: the backend with its
// usage log, the Stable Diffusion double as the current engine, and the plug-in simulator as
// Photoshop with one document.
struct PeersForGeneration {
    BackendForStart start;
    HttpDoubleServer sdServer;
    SdWebuiDouble sd{sdServer};
    std::unique_ptr<PsSimulator> photoshop;

    explicit PeersForGeneration(const SimScene &scene);

    // The environment that points a started main window at these peers.
    std::vector<std::pair<QString, QString>> settings() const;
};
