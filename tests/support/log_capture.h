#pragma once

#include <QString>

// Keeps the process's log lines (the in-app console) for as long as it lives.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    // Whether a line logged since the capture began contains `text`.
    bool contains(const QString &text) const;
    // How many lines logged since the capture began contain `text`.
    int count(const QString &text) const;
};
