#pragma once

#include <QString>

#include <stdexcept>

// An error answer of the multi-window host or of another window: a short code and a message.
// Callers of the window operations receive it unchanged.
class FleetError : public std::runtime_error {
public:
    FleetError(const QString &code, const QString &message);

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }

    // Codes used by the host and the windows.
    static constexpr const char *noHost = "no_host";
    static constexpr const char *noWindow = "no_window";
    static constexpr const char *noHandler = "no_handler";
    static constexpr const char *badArguments = "bad_arguments";
    static constexpr const char *unknownMethod = "unknown_method";
    static constexpr const char *disconnected = "disconnected";
    static constexpr const char *startFailed = "start_failed";
    static constexpr const char *failed = "failed";

private:
    QString m_code;
    QString m_message;
};
