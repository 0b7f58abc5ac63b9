// The backend, the usage-log sink, the CDN, the generation machine of cloud tasks (under
// /machine), a group's private task server (under /private, the host the login data names) and the
// web pages the program links to (under /web/: the help document, the expand tutorial) on one
// loopback port, for the demo and for trying the program by hand. Queues and tasks run in
// real time:
//   backend_double [--port N] [--cdn-dir DIR] [--fault MODE] [--queue N]
//                  [--machine-outcome OUTCOME] [--private-outcome OUTCOME]
// MODE: none, stall-before-headers, stall-mid-body, 404, 500, not-json, wrong-type, empty-body.
// --queue: tasks waiting ahead of each new cloud or private task (5 s each; default 1).
// Machine OUTCOME: finishes, fails, times-out, stalls, forgets-task, download-missing,
// download-empty. Private OUTCOME: finishes, fails, empty-output, stalls.
// Point the program at it with PIXVANE_BACKEND_URL, PIXVANE_LOG_URL and PIXVANE_CDN_URL.
#include "ai_machine_double.h"
#include "backend_double.h"
#include "cdn_double.h"
#include "download_double.h"
#include "http_double_server.h"
#include "log_sink_double.h"
#include "private_task_double.h"

#include <QCommandLineParser>
#include <QCryptographicHash>
#include <QGuiApplication>

#include <cstdio>

namespace {

// A stand-in installer: a few hundred kilobytes, so the download shows its progress.
QByteArray demoInstaller()
{
    QByteArray bytes = "MZ Pixvane 0.5.0 demo installer\n";
    bytes.reserve(512 * 1024);
    while (bytes.size() < 512 * 1024)
        bytes += QByteArray::number(bytes.size(), 16) + ' ';
    return bytes;
}

// A page of the vendor's web site or help document, as a browser would show it: it names the page
// it stands in for, so a link followed in the demo shows where it led.
HttpDoubleServer::Answer webPage(const RecordedRequest &request)
{
    const QByteArray page = request.path.toHtmlEscaped().toUtf8();
    return {200, "text/html; charset=utf-8",
            "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Pixvane demo: " + page + "</title></head><body><h1>"
                + page + "</h1><p>The demo's stand-in for this page of the vendor's web site.</p></body></html>"};
}

} // namespace

int main(int argc, char **argv)
{
    // The task servers draw their pictures with QPainter, which needs a GUI application
    // (any platform: offscreen).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0: a free one)."), QStringLiteral("N"),
                                  QStringLiteral("0"));
    const QCommandLineOption cdnDir(QStringLiteral("cdn-dir"), QStringLiteral("Folder served under /cdn/."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption fault(QStringLiteral("fault"), QStringLiteral("Fault of every endpoint."),
                                   QStringLiteral("MODE"), QStringLiteral("none"));
    const QCommandLineOption queue(QStringLiteral("queue"), QStringLiteral("Tasks ahead of each new task."), QStringLiteral("N"),
                                   QStringLiteral("1"));
    const QCommandLineOption machineOutcome(QStringLiteral("machine-outcome"), QStringLiteral("How cloud tasks end on the machine."),
                                            QStringLiteral("OUTCOME"), QStringLiteral("finishes"));
    const QCommandLineOption privateOutcome(QStringLiteral("private-outcome"), QStringLiteral("How private tasks end."),
                                            QStringLiteral("OUTCOME"), QStringLiteral("finishes"));
    parser.addOptions({port, cdnDir, fault, queue, machineOutcome, privateOutcome});
    parser.process(app);
    const std::optional<AiMachineDouble::Outcome> machineEnd = AiMachineDouble::outcomeFromName(parser.value(machineOutcome));
    const std::optional<PrivateTaskDouble::Outcome> privateEnd = PrivateTaskDouble::outcomeFromName(parser.value(privateOutcome));
    bool queueIsNumber = false;
    const int waitAhead = parser.value(queue).toInt(&queueIsNumber);
    if (!machineEnd || !privateEnd || !queueIsNumber || waitAhead < 0) {
        std::fprintf(stderr, "unknown outcome or queue length; see --help\n");
        return 2;
    }

    HttpDoubleServer server;
    if (!server.listen(quint16(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value(port)));
        return 1;
    }
    DoubleClock clock;
    clock.followRealTime();
    BackendDouble backend(server, &clock);
    AiMachineDouble machine(server, QStringLiteral("/machine"), &clock);
    PrivateTaskDouble privateTasks(server, QStringLiteral("/private"), &clock);
    backend.setMachineBase(machine.baseUrl());
    backend.setPrivateHost(privateTasks.baseUrl());
    backend.setQueue(waitAhead, 5);
    privateTasks.setQueue(waitAhead, 5);
    machine.setOutcome(*machineEnd);
    privateTasks.setOutcome(*privateEnd);
    backend.setFault({}, BackendDouble::faultFromName(parser.value(fault)));
    LogSinkDouble logSink(server);
    CdnDouble cdn(server);
    server.routePrefix(QStringLiteral("/web/"), webPage);
    if (parser.isSet(cdnDir))
        cdn.serveFolder(parser.value(cdnDir));
    // The installer of the version check comes over https, as the program only fetches installers
    // that way; the program must trust the double's test certificate (scripts/run sees to it).
    DownloadDouble downloads;
    if (!downloads.listen()) {
        std::fprintf(stderr, "cannot listen for the installer downloads\n");
        return 1;
    }
    const QByteArray installer = demoInstaller();
    const QString installerPath = QStringLiteral("/release/Pixvane-0.5.0.exe");
    downloads.serve(installerPath, {installer});
    backend.setInstaller(downloads.url(installerPath),
                         QString::fromLatin1(QCryptographicHash::hash(installer, QCryptographicHash::Md5).toHex()));

    const BackendDouble::User user = BackendDouble::demoUser();
    std::printf("backend double on %s (account %s, password %s; generation machine on %s, private task server on %s;"
                " installer on %s)\n",
                qPrintable(server.baseUrl()), qPrintable(user.account), qPrintable(user.password),
                qPrintable(machine.baseUrl()), qPrintable(privateTasks.baseUrl()), qPrintable(downloads.url(installerPath)));
    std::fflush(stdout);
    return app.exec();
}
