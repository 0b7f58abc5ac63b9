// The pixvane program with a hand on its window messages and routes, for the hot key tests: the
// real main window, and on standard input
//   "hotkey_update"  the message the hot key settings window sends after a save;
//   "signout"        the main page left for the login page, as signing out does;
//   "signin"         the main page opened again, as a login does.
#include "app/app_startup.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "picture/picture_limits.h"
#include "ui/window/router_x.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <unistd.h>

namespace {

void listen()
{
    auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, qApp);
    QObject::connect(input, &QSocketNotifier::activated, [input] {
        char line[256] = {};
        const ssize_t length = ::read(STDIN_FILENO, line, sizeof(line) - 1);
        if (length <= 0) {
            input->setEnabled(false);
            return;
        }
        for (const QString &command : QString::fromLatin1(line, int(length)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            if (command == QLatin1String("hotkey_update"))
                sendEvent(OnMultiWindowEvent{70, QStringLiteral("hotkey_update"), std::nullopt});
            else if (command == QLatin1String("signout"))
                RouterX::pushReplacementNamed(QStringLiteral("login"));
            else if (command == QLatin1String("signin"))
                RouterX::pushReplacementNamed(QStringLiteral("index"));
        }
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(listen)

int main(int argc, char *argv[])
{
    PictureLimits::install();
    return AppStartup::run(argc, argv);
}
