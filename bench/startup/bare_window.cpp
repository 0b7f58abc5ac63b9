// The yardstick of the start-up probe: a plain Qt window of the main panel's size, built in the
// same tree with the same compiler flags, that reports its first painted frame like pixvane does.
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMetaObject>
#include <QVBoxLayout>
#include <QWidget>

#include <chrono>

#include <time.h>

namespace {

class BareWindow : public QWidget {
protected:
    // Qt calls this for every repaint, but only the first one reports: m_painted lets later calls
    // return early.
    void paintEvent(QPaintEvent *event) override
    {
        QWidget::paintEvent(event);
        if (m_painted)
            return;
        m_painted = true;
        // Queued, so the record is written from the event loop after this paint pass has returned,
        // not in the middle of painting. It still runs on the UI thread, which the thread CPU
        // clock below depends on.
        QMetaObject::invokeMethod(this, &BareWindow::reportFirstFrame, Qt::QueuedConnection);
    }

private:
    static void reportFirstFrame()
    {
        using namespace std::chrono;
        // Wall-clock time since the epoch, so another process can subtract its own start time;
        // 1234567 µs becomes 1234.567 ms.
        const double ms = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count() / 1000.0;
        const auto cpuMs = [](clockid_t clock) {
            timespec spent{};
            clock_gettime(clock, &spent);
            return spent.tv_sec * 1000.0 + spent.tv_nsec / 1e6;
        };
        QFile trace(qEnvironmentVariable("PIXVANE_TRACE_FILE"));
        // Appending keeps records of earlier processes, and unbuffered writing gets the line out
        // even if this process is killed soon after. Without a file that opens, nothing is
        // reported.
        if (trace.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
            trace.write(QStringLiteral("{\"event\":\"firstFrame\",\"pid\":%1,\"ms\":%2,\"uiThreadCpuMs\":%3,"
                                       "\"processCpuMs\":%4}\n")
                            .arg(QCoreApplication::applicationPid())
                            .arg(ms, 0, 'f', 3)
                            .arg(cpuMs(CLOCK_THREAD_CPUTIME_ID), 0, 'f', 3)
                            .arg(cpuMs(CLOCK_PROCESS_CPUTIME_ID), 0, 'f', 3)
                            .toUtf8());
    }
    bool m_painted = false;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    BareWindow window;
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Pixvane"), &window));
    window.resize(350, 672);
    window.show();
    return app.exec();
}
