#pragma once

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

enum class LogItemType { verbose, debug, info, warn, error };

struct LogItem {
    QString message;
    LogItemType type = LogItemType::debug;
    QDateTime time;
};

// The window's in-app log console: entries oldest first, kept only while enabled. The console
// screen watches logsChanged; each change replaces the whole list.
class ConsoleStorage : public QObject {
    Q_OBJECT
public:
    static ConsoleStorage &shared();

    bool enabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }

    void log(LogItemType type, const QString &message);
    void clear();
    const QList<LogItem> &logs() const { return m_logs; }

    // "09:05:03 | [Info]: message", the form the console shows an entry in.
    static QString levelMarker(LogItemType type);
    static QString format(const LogItem &item);

signals:
    void logsChanged();

private:
    bool m_enabled = false;
    QList<LogItem> m_logs;
};

// The console's entry points: switched once at start-up from the log-console build flag.
namespace Console {
void logEnabled(bool flag);
}
