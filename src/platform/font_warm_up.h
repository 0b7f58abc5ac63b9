#pragma once

#include <QFont>
#include <QString>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// Warms the process's fonts on a worker while the window starts, in two steps that would otherwise
// both come before its first frame. First the system's font configuration: reading its files and
// caches takes several milliseconds. Then, once the application object exists, Qt's font database:
// the first text a process lays out fills it from the system's fonts and resolves the family and
// its substitutes; the program's own fonts are added to it first. The database is shared by all
// threads (only the worker's own font engine is dropped), so the window's first text finds the
// work done, or waits for the rest of it.
// One worker does both: fontconfig loads its configuration for each caller that finds none yet,
// so a second thread racing the first would load it twice over.
class FontWarmUp {
public:
    // Begins with the configuration at once. Does nothing where Qt does not use fontconfig.
    FontWarmUp();
    ~FontWarmUp();
    FontWarmUp(const FontWarmUp &) = delete;
    FontWarmUp &operator=(const FontWarmUp &) = delete;

    // Goes on with the database: first `addFonts` (the program's own fonts, added to the database
    // before anything asks it for a family), then measuring `sample` in `font`. Call once the
    // application object exists and the family's substitutes are installed; at most once.
    void warmDatabase(const QFont &font, const QString &sample, std::function<void()> addFonts = {});
    // Waits until `addFonts` has run, or the worker has ended without it. Call it before the first
    // text is laid out: a text laid out before keeps the fonts it found on this thread. Returns
    // at once when no database step was handed over.
    void waitForFonts();
    // Waits for the worker, which uses the application's font database: call it before the
    // application object goes. A worker still waiting for warmDatabase() ends at once.
    void finish();

private:
    struct Sample {
        QFont font;
        QString text;
        std::function<void()> addFonts;
    };

    void run(std::stop_token stop);

    std::mutex m_mutex;
    std::condition_variable_any m_wake;
    std::optional<Sample> m_sample;
    bool m_handedOver = false;
    bool m_fontsDone = false;
    std::jthread m_worker;
};
