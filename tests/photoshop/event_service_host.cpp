// The main window's event service as a process of its own, served as the main window serves it
// (its server's limits), so that a test can read what the service holds from the process's own
// memory. Prints "port=<n>" once it listens and ends when its standard input closes.
#include "photoshop/grpc_server.h"
#include "photoshop/ps_event_service.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cstdio>

#include <unistd.h>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    auto service = std::make_shared<PsEventService>(0, "event-service-host", nullptr);
    GrpcServer server;
    if (!server.start({service}, QStringLiteral("127.0.0.1"), 0)) {
        std::fprintf(stderr, "event_service_host: %s\n", qPrintable(server.error()));
        return 1;
    }
    std::fprintf(stdout, "port=%d\n", server.port());
    std::fflush(stdout);
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char chunk[256];
        if (::read(STDIN_FILENO, chunk, sizeof chunk) <= 0)
            QCoreApplication::quit();
    });
    const int status = app.exec();
    server.shutdown();
    return status;
}
