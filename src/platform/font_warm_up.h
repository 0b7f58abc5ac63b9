#pragma once

#include <QFont>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

// Warms the process's fonts on a worker while the window starts, in two steps that would otherwise
// both come before its first frame. First the system's font configuration: reading its files and
// caches takes several milliseconds. Then, once the application object exists, Qt's font database:
// the first text a process lays out fills it from the system's fonts and resolves the family and
// its substitutes. The database is shared by all threads (only the worker's own font engine is
// dropped), so the window's first text finds the work done, or waits for the rest of it.
// One worker does both: fontconfig loads its configuration for each caller that finds none yet,
// so a second thread racing the first would load it twice over.
class FontWarmUp {
public:
    // Begins with the configuration at once. Does nothing where Qt does not use fontconfig.
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    // Goes on with the database, measuring `sample` in `font`. Call once the application object
    // exists and the family's substitutes are installed; at most once.
    void warmDatabase(const QFont &font, const QString &sample);
    // Waits for the worker, which uses the application's font database: call it before the
    // application object goes. A worker still waiting for warmDatabase() ends at once.
    void finish();

private:
    struct Sample {
        QFont font;
        QString text;
    };

    void run(std::stop_token stop);

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::optional<Sample> m_sample;
    std::jthread m_worker;
};
