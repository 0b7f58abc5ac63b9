#pragma once

#include <QByteArray>

// A secret that lives for one run of the program. The main window makes one for its window host
// and one for its event service; a tool window gets both through its environment and presents
// them back. Any local program can reach the host's socket and the loopback event port, so only a
// caller holding the run's secret is served.
class RunSecret {
public:
    // 32 bytes of the system's random generator as 64 hex digits: text that fits an environment
    // variable and gRPC metadata alike. Hidden from every log from now on.
    static QByteArray make();
    // Whether `given` is `expected`. The time taken depends on the lengths only, never on how many
    // leading characters are right, so timing answers teaches a guesser nothing. An empty expected
    // secret matches nothing: a host without a secret must not let everyone in.
    static bool matches(const QByteArray &expected, const QByteArray &given);
};
