#pragma once

#include <QString>

// The program's one logging entry point. Every call goes to the console logger (printed only when
// console printing is on) and to the window's in-app console store. Every text is passed through
// the redactor first, so a token or password handed to the log never reaches either sink. A line
// longer than 64 K characters keeps its head and its length (Redactor::excerpt).
class LogX {
public:
    static void d(const QString &message);
    static void i(const QString &message, const QString &tag = {});
    static void w(const QString &message);
    static void e(const QString &message, const QString &tag = {});

    // Console printing is on in development builds and off in release builds; PIXVANE_LOG_STDERR
    // (0 or 1) overrides the build's choice.
    static void setConsolePrinting(bool on);
    static bool consolePrinting();
};
