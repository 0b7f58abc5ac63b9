// A window process with nothing but global hot keys, for the X11 tests: it registers each
// combination of its arguments ("<identifier>=<modifier>+...+<key>", the names of the hot key
// file) over the platform's real service and records every press in the trace file
// (PIXVANE_TRACE_FILE, event "probeKeyDown"). Standard input takes "unregisterAll" and "quit".
#include "core/error_guard.h"
#include "hotkey/chord_relay.h"
#include "platform/key_code_parser.h"
#include "platform/key_modifier_parser.h"
#include "platform/startup_trace.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QStringList combinations = app.arguments().mid(1);
    ErrorGuard::spawn("probe", [combinations]() -> QCoro::Task<> {
        for (const QString &combination : combinations) {
            const QString identifier = combination.section(QLatin1Char('='), 0, 0);
            QStringList names = combination.section(QLatin1Char('='), 1).split(QLatin1Char('+'));
            const KeyCode key = KeyCodeParser::parse(names.takeLast());
            QList<KeyModifier> modifiers;
            for (const QString &name : names)
                modifiers << KeyModifierParser::parse(name);
            auto registering = ChordRelay::instance().registerHotKey(HotKey(key, modifiers, identifier), [](const HotKey &hotKey) {
                StartupTrace::record("probeKeyDown", Json{{"identifier", hotKey.identifier.toStdString()}});
            });
            co_await registering;
        }
        StartupTrace::record("probeReady");
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        char line[256] = {};
        const ssize_t length = ::read(STDIN_FILENO, line, sizeof(line) - 1);
        const QString command = QString::fromLatin1(line, length > 0 ? int(length) : 0).trimmed();
        if (length <= 0 || command == QLatin1String("quit")) {
            input.setEnabled(false);
            QCoreApplication::quit();
        } else if (command == QLatin1String("unregisterAll")) {
            ErrorGuard::spawn("probe", []() -> QCoro::Task<> {
                co_await ChordRelay::instance().unregisterAll();
                StartupTrace::record("probeUnregistered");
            });
        }
    });
    return app.exec();
}
