// ps-sim: the Photoshop plug-in simulator as a program.
//
//   ps-sim [--port N] [--fault NAME] [--delay-ms N] [--document WxH] [--selection L,T,R,B]
//          [--scene FILE] [--message TEXT] [--record DIR]
//       Serves JsxCommand on 127.0.0.1:N (0: a free port) and prints "port=<n>" once it listens.
//       Without --port it listens where the plug-in does (PIXVANE_PS_PORT, else 61201): started
//       with no arguments it stands in for Photoshop as an installation of the program's list.
//       Runs every script it gets against one RGB document of the given size and selection, or
//       against the documents of a scene file (see SimScene::fromJson).
//       Faults: none slow stale-tag partial-write no-answer code-1002 code-1999 not-listening
//       hold-call.
//   ps-sim --send-event NAME [--data TEXT] --event-port N
//       Sends one event to the main window's event service, as the plug-in does ("selection",
//       "focus", "macos_focus"), prints "reply=<msg>" and exits 0, or exits 1 when refused.
//   ps-sim --select L,T,R,B|none [--port N]
//       Selects that rectangle in the front document of the simulator listening on N (without
//       --port: PIXVANE_PS_PORT, else 61201), as a user would with the marquee; "none" deselects.
//       Exits 0 once the selection is made, 1 when the simulator is not there or has no document
//       open.
//   ps-sim --front ID [--port N]
//       Brings the open document with that id (the <id> of its "document-<id>.png" in the record
//       folder, the "id" of state.json) to the front of the simulator listening on N, as a click on
//       its tab would: an upscale opens its result as a document of its own, in front, and the next
//       operation works on the front document. Exits 0 once that document is in front, 1 when the
//       simulator is not there or has no such document (the open ones are then listed).
#include "ps_simulator.h"

#include "photoshop_bridge_services.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QRect>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <grpcpp/client_context.h>
#include <grpcpp/create_channel.h>

#include <cstdio>
#include <optional>

namespace {

int sendEvent(const QString &name, const QString &data, int port)
{
    auto channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials());
    auto stub = PsEventGrpc::NewStub(channel);
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    OnEventRequest request;
    request.set_name(name.toStdString());
    request.set_data(data.toStdString());
    OnEventResponse response;
    const grpc::Status status = stub->OnEvent(&context, request, &response);
    if (!status.ok()) {
        std::fprintf(stdout, "error=%d %s\n", int(status.error_code()), status.error_message().c_str());
        return 1;
    }
    std::fprintf(stdout, "reply=%s\n", response.msg().c_str());
    return 0;
}

// A user's selection, made as Photoshop's scripting makes one: in pixels whatever the ruler unit,
// which is left as it was. Sets `said` for scriptWithAnswer().
QString selectAction(const std::optional<QRect> &rect)
{
    QString action = QStringLiteral("doc.selection.deselect();");
    if (rect) {
        const int left = rect->left(), top = rect->top(), right = rect->right() + 1, bottom = rect->bottom() + 1;
        action = QStringLiteral("doc.selection.select([[%1, %2], [%3, %2], [%3, %4], [%1, %4]]);")
                     .arg(left).arg(top).arg(right).arg(bottom);
    }
    return QStringLiteral("var units = app.preferences.rulerUnits;\n"
                          "app.preferences.rulerUnits = Units.PIXELS;\n"
                          "try {\n"
                          "    var doc = app.activeDocument;\n"
                          "    %1\n"
                          "    said = 'done';\n"
                          "} finally {\n"
                          "    app.preferences.rulerUnits = units;\n"
                          "}\n")
        .arg(action);
}

// Brings the document `id` to the front, as a click on its tab would. Sets `said` for
// scriptWithAnswer(): the open documents when there is no such one.
QString frontAction(int id)
{
    return QStringLiteral("var open = [];\n"
                          "var found = null;\n"
                          "for (var i = 0; i < app.documents.length; i++) {\n"
                          "    var doc = app.documents[i];\n"
                          "    open.push(doc.id + ' (' + doc.name + ')');\n"
                          "    if (doc.id === %1)\n"
                          "        found = doc;\n"
                          "}\n"
                          "if (found) {\n"
                          "    app.activeDocument = found;\n"
                          "    said = 'done';\n"
                          "} else {\n"
                          "    said = 'no document %1; open: ' + (open.length ? open.join(', ') : 'none');\n"
                          "}\n")
        .arg(id);
}

// `action` as a script that writes what it did into `answerFile`: Photoshop's scripting has no way
// to answer a script's sender, so the answer is a file, as the plug-in's callback file is, one line
// whose end says the answer is whole. `action` sets `said` to "done" or to what went wrong.
QString scriptWithAnswer(const QString &action, const QString &answerFile)
{
    return QStringLiteral("(function () {\n"
                          "    var said;\n"
                          "    try {\n"
                          "%1"
                          "    } catch (e) {\n"
                          "        said = 'failed: ' + e;\n"
                          "    }\n"
                          "    var answer = new File(%2);\n"
                          "    answer.open('w');\n"
                          "    answer.write(said + '\\n');\n"
                          "    answer.close();\n"
                          "})();\n")
        .arg(action, QString::fromStdString(nlohmann::ordered_json(answerFile.toStdString()).dump()));
}

int sendScript(const QString &script, int port)
{
    auto channel = grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials());
    auto stub = JsxCommand::NewStub(channel);
    grpc::ClientContext context;
    context.set_deadline(std::chrono::system_clock::now() + std::chrono::seconds(5));
    DoCommandRequest request;
    request.set_cmd("jsx");
    request.set_content(script.toStdString());
    DoCommandResponse response;
    const grpc::Status status = stub->DoCommand(&context, request, &response);
    if (!status.ok() || response.result() != 0) {
        std::fprintf(stderr, "the simulator on port %d did not take the script: %s\n", port,
                     status.ok() ? response.msg().c_str() : status.error_message().c_str());
        return 1;
    }
    std::fprintf(stdout, "sent to the simulator on port %d\n", port);
    return 0;
}

// Sends `action` (see scriptWithAnswer()) and waits until it has run: the simulator runs the
// scripts it gets one after the other, and a long one (an upscale) may be running still, so a
// sender that left once the script was taken would leave before anything changed. 0 once done.
int runAndWait(const QString &action, int port)
{
    QTemporaryDir folder;
    const QString answerFile = folder.filePath(QStringLiteral("answer.txt"));
    if (!folder.isValid() || sendScript(scriptWithAnswer(action, answerFile), port) != 0)
        return 1;
    // The answer's line, once whole; empty until then.
    const auto answered = [&answerFile] {
        QFile answer(answerFile);
        const QByteArray text = answer.open(QIODevice::ReadOnly) ? answer.readAll() : QByteArray();
        return text.endsWith('\n') ? text : QByteArray();
    };
    QDeadlineTimer deadline(60000);
    QByteArray said = answered();
    for (; said.isEmpty() && !deadline.hasExpired(); said = answered())
        QThread::msleep(50);
    if (said.isEmpty()) {
        std::fprintf(stderr, "the simulator on port %d did not run the script within a minute\n", port);
        return 1;
    }
    said = said.trimmed();
    if (said != "done") {
        std::fprintf(stderr, "%s\n", said.constData());
        return 1;
    }
    return 0;
}

bool parseSize(const QString &text, QSize *size)
{
    const QStringList parts = text.split(QLatin1Char('x'));
    if (parts.size() != 2)
        return false;
    *size = QSize(parts[0].toInt(), parts[1].toInt());
    return size->isValid() && !size->isEmpty();
}

bool parseBounds(const QString &text, QRect *rect)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != 4)
        return false;
    const int left = parts[0].toInt(), top = parts[1].toInt(), right = parts[2].toInt(), bottom = parts[3].toInt();
    *rect = QRect(QPoint(left, top), QPoint(right - 1, bottom - 1));
    return rect->isValid();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addOptions({
        {QStringLiteral("port"), QStringLiteral("port to listen on (0: a free one)"), QStringLiteral("port"), QStringLiteral("0")},
        {QStringLiteral("fault"), QStringLiteral("fault mode"), QStringLiteral("name"), QStringLiteral("none")},
        {QStringLiteral("delay-ms"), QStringLiteral("delay of the slow faults"), QStringLiteral("ms"), QStringLiteral("300")},
        {QStringLiteral("document"), QStringLiteral("document size WxH"), QStringLiteral("size"), QStringLiteral("1024x768")},
        {QStringLiteral("selection"), QStringLiteral("selection L,T,R,B"), QStringLiteral("bounds"), QStringLiteral("100,120,500,420")},
        {QStringLiteral("scene"), QStringLiteral("documents to open, as JSON"), QStringLiteral("file")},
        {QStringLiteral("message"), QStringLiteral("the plug-in's message for code-1999"), QStringLiteral("text")},
        {QStringLiteral("record"), QStringLiteral("folder that keeps the scripts and layers"), QStringLiteral("dir")},
        {QStringLiteral("send-event"), QStringLiteral("send one event and exit"), QStringLiteral("name")},
        {QStringLiteral("data"), QStringLiteral("payload of the event"), QStringLiteral("text")},
        {QStringLiteral("event-port"), QStringLiteral("port of the event service"), QStringLiteral("port")},
        {QStringLiteral("select"), QStringLiteral("select L,T,R,B (or none) in the running simulator"), QStringLiteral("bounds")},
        {QStringLiteral("front"), QStringLiteral("bring the document with this id to the front of the running simulator"),
         QStringLiteral("id")},
    });
    parser.addHelpOption();
    parser.process(app);

    if (parser.isSet(QStringLiteral("send-event")))
        return sendEvent(parser.value(QStringLiteral("send-event")), parser.value(QStringLiteral("data")),
                         parser.value(QStringLiteral("event-port")).toInt());

    int port = parser.value(QStringLiteral("port")).toInt();
    if (!parser.isSet(QStringLiteral("port"))) {
        bool numeric = false;
        const int fromEnvironment = qEnvironmentVariableIntValue("PIXVANE_PS_PORT", &numeric);
        port = numeric ? fromEnvironment : 61201;
    }

    if (parser.isSet(QStringLiteral("select"))) {
        const QString bounds = parser.value(QStringLiteral("select"));
        QRect rect;
        if (bounds != QLatin1String("none") && !parseBounds(bounds, &rect)) {
            std::fprintf(stderr, "bad selection: L,T,R,B or none\n");
            return 2;
        }
        if (runAndWait(selectAction(bounds == QLatin1String("none") ? std::nullopt : std::optional<QRect>(rect)), port) != 0)
            return 1;
        std::fprintf(stdout, "selection made in the simulator on port %d\n", port);
        return 0;
    }

    if (parser.isSet(QStringLiteral("front"))) {
        bool numeric = false;
        const int id = parser.value(QStringLiteral("front")).toInt(&numeric);
        if (!numeric || id <= 0) {
            std::fprintf(stderr, "bad document id: a number, as in document-<id>.png\n");
            return 2;
        }
        if (runAndWait(frontAction(id), port) != 0)
            return 1;
        std::fprintf(stdout, "document %d is in front\n", id);
        return 0;
    }

    PsSimulator::Options options;
    const auto fault = PsSimulator::faultFromName(parser.value(QStringLiteral("fault")));
    if (!fault) {
        std::fprintf(stderr, "unknown fault mode\n");
        return 2;
    }
    options.fault = *fault;
    options.delayMs = parser.value(QStringLiteral("delay-ms")).toInt();
    QSize documentSize;
    QRect selection;
    if (!parseSize(parser.value(QStringLiteral("document")), &documentSize)
        || !parseBounds(parser.value(QStringLiteral("selection")), &selection)) {
        std::fprintf(stderr, "bad document or selection\n");
        return 2;
    }
    options.scene = SimScene::single(documentSize, selection);
    if (parser.isSet(QStringLiteral("scene"))) {
        QFile file(parser.value(QStringLiteral("scene")));
        QString error = QStringLiteral("cannot read the scene file");
        std::optional<SimScene> scene;
        if (file.open(QIODevice::ReadOnly))
            scene = SimScene::fromJson(nlohmann::ordered_json::parse(file.readAll().toStdString(), nullptr, false), &error);
        if (!scene) {
            std::fprintf(stderr, "%s\n", qPrintable(error));
            return 2;
        }
        options.scene = *scene;
    }
    if (parser.isSet(QStringLiteral("message")))
        options.pluginMessage = parser.value(QStringLiteral("message"));
    options.recordDir = parser.value(QStringLiteral("record"));

    PsSimulator simulator(options);
    // A port nobody listens on, bound without listening for as long as the simulator runs: a port
    // given back at once is another server's or connection's soon on a busy machine.
    QTcpSocket unheard;
    if (options.fault == PsSimulator::Fault::notListening) {
        if (port == 0 && unheard.bind(QHostAddress::LocalHost, 0, QAbstractSocket::DontShareAddress))
            port = unheard.localPort();
    } else if (!simulator.start(port)) {
        std::fprintf(stderr, "cannot listen on 127.0.0.1:%d\n", port);
        return 1;
    } else {
        port = simulator.port();
    }
    std::fprintf(stdout, "port=%d\n", port);
    std::fflush(stdout);
    return app.exec();
}
