#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

// Stands in for the Photoshop plug-in: hosts JsxCommand on a loopback port, reads the parameter
// literal of every script our library fills, writes config.json, the picture and the mask of a
// simulated document, places result pictures, and answers through the callback file with the
// command's tag, or fails in one of the ways a real plug-in does.
class PsSimulator {
public:
    enum class Fault {
        none,
        slow,           // the answer comes after the delay
        staleTagFirst,  // an answer with an old tag first, the right one after the delay
        partialWrite,   // half of the answer first, the rest after the delay
        noAnswer,       // the script "runs" but never answers
        code1002,       // no selection
        code1999,       // the plug-in's own failure with its own message
        notListening,   // no server at all
    };

    struct Options {
        Fault fault = Fault::none;
        int delayMs = 300;
        QSize documentSize{1024, 768};
        QRect selection{100, 120, 400, 300};
        QString pluginMessage = QStringLiteral("插件内部错误: the script stopped");
        // When set: every script received is kept as scripts/<n>.jsx and every placed layer in
        // layers.json, so tests can assert on what reached "Photoshop".
        QString recordDir;
    };

    static std::optional<Fault> faultFromName(const QString &name);

    explicit PsSimulator(Options options);
    ~PsSimulator();

    // Listens on 127.0.0.1:port (0: a free port). False for the not-listening fault or when the
    // port is taken.
    bool start(int port);
    void stop();
    int port() const;

    // Scripts received so far, in order.
    QStringList scripts() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
