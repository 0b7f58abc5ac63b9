// The backend, the usage-log sink and the CDN on one loopback port, for the demo and for trying
// the program by hand:
//   backend_double [--port N] [--cdn-dir DIR] [--fault MODE]
// MODE: none, stall-before-headers, stall-mid-body, 404, 500, not-json, wrong-type, empty-body.
// Point the program at it with PIXVANE_BACKEND_URL, PIXVANE_LOG_URL and PIXVANE_CDN_URL.
#include "backend_double.h"
#include "cdn_double.h"
#include "http_double_server.h"
#include "log_sink_double.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0: a free one)."), QStringLiteral("N"),
                                  QStringLiteral("0"));
    const QCommandLineOption cdnDir(QStringLiteral("cdn-dir"), QStringLiteral("Folder served under /cdn/."),
                                    QStringLiteral("DIR"));
    const QCommandLineOption fault(QStringLiteral("fault"), QStringLiteral("Fault of every endpoint."),
                                   QStringLiteral("MODE"), QStringLiteral("none"));
    parser.addOptions({port, cdnDir, fault});
    parser.process(app);

    HttpDoubleServer server;
    if (!server.listen(quint16(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value(port)));
        return 1;
    }
    BackendDouble backend(server);
    backend.setFault({}, BackendDouble::faultFromName(parser.value(fault)));
    LogSinkDouble logSink(server);
    CdnDouble cdn(server);
    if (parser.isSet(cdnDir))
        cdn.serveFolder(parser.value(cdnDir));

    const BackendDouble::User user = BackendDouble::demoUser();
    std::printf("backend double on %s (account %s, password %s)\n", qPrintable(server.baseUrl()),
                qPrintable(user.account), qPrintable(user.password));
    std::fflush(stdout);
    return app.exec();
}
