// The Stable Diffusion web service on one loopback port, for the demo and for trying the program by
// hand:
//   sd_webui_double [--port N] [--controlnet current|legacy|missing] [--fault MODE] [--no-models]
// MODE: none, stall-before-headers, stall-mid-body, drop-mid-body, close-without-answer, 404, 500,
// nonsense.
#include "http_double_server.h"
#include "sd_webui_double.h"

#include <QCommandLineParser>
#include <QGuiApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    // Pictures are drawn with QPainter, which needs a GUI application (any platform: offscreen).
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption port(QStringLiteral("port"), QStringLiteral("Port (0: a free one)."), QStringLiteral("N"),
                                  QStringLiteral("0"));
    const QCommandLineOption controlNet(QStringLiteral("controlnet"), QStringLiteral("ControlNet release: current, legacy or missing."),
                                        QStringLiteral("KIND"), QStringLiteral("current"));
    const QCommandLineOption fault(QStringLiteral("fault"), QStringLiteral("Fault of every route."), QStringLiteral("MODE"),
                                   QStringLiteral("none"));
    const QCommandLineOption noModels(QStringLiteral("no-models"), QStringLiteral("Empty model lists."));
    parser.addOptions({port, controlNet, fault, noModels});
    parser.process(app);

    HttpDoubleServer server;
    if (!server.listen(quint16(parser.value(port).toUInt()))) {
        std::fprintf(stderr, "cannot listen on port %s\n", qPrintable(parser.value(port)));
        return 1;
    }
    SdWebuiDouble sd(server);
    const QString kind = parser.value(controlNet);
    sd.setControlNet(kind == QLatin1String("legacy")    ? SdControlNet::Version::legacy
                     : kind == QLatin1String("missing") ? SdControlNet::Version::missing
                                                         : SdControlNet::Version::current);
    sd.setFault({}, SdWebuiDouble::faultFromName(parser.value(fault)));
    if (parser.isSet(noModels)) {
        sd.setModels({});
        sd.setControlNetModels({});
    }
    std::printf("sd webui double on %s\n", qPrintable(server.baseUrl()));
    std::fflush(stdout);
    return app.exec();
}
