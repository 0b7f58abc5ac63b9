/*
 * Warms up the fonts on a worker thread that starts with the object and serves one sample.
 * warmDatabase hands the sample over, the worker adds the fonts and then measures the text, and
 * waitForFonts holds a caller until the adding is done. finish stops and joins the worker.
 */
#include "platform/font_warm_up.h"

#include <QFontMetricsF>

#ifdef PIXVANE_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

FontWarmUp::FontWarmUp()
    : m_worker([this](std::stop_token stop) { run(std::move(stop)); })
{
}

FontWarmUp::~FontWarmUp()
{
    finish();
}

void FontWarmUp::warmDatabase(const QFont &font, const QString &sample, std::function<void()> addFonts)
{
    {
        const std::lock_guard lock(m_mutex);
        m_sample = Sample{font, sample, std::move(addFonts)};
        m_handedOver = true;
    }
    m_wake.notify_all();
}

void FontWarmUp::waitForFonts()
{
    std::unique_lock lock(m_mutex);
    // Returns at once when no sample was handed over, and does not wait for the measuring.
    m_wake.wait(lock, [this] { return !m_handedOver || m_fontsDone; });
}

void FontWarmUp::finish()
{
    // Lets the destructor call finish again after an explicit call.
    if (!m_worker.joinable())
        return;
    m_worker.request_stop();
    m_worker.join();
}

void FontWarmUp::run(std::stop_token stop)
{
#ifdef PIXVANE_HAS_FONTCONFIG
    FcInit();
#endif
    std::optional<Sample> sample;
    {
        std::unique_lock lock(m_mutex);
        // A stop request also ends this wait, in which case the sample may be empty.
        m_wake.wait(lock, stop, [this] { return m_sample.has_value(); });
        sample = std::move(m_sample);
    }
    // A sample handed over just before finish() is still measured: the caller holds the
    // application object until the worker is joined.
    if (sample && sample->addFonts)
        sample->addFonts();
    {
        const std::lock_guard lock(m_mutex);
        m_fontsDone = true;
    }
    m_wake.notify_all();
    if (sample)
        (void)QFontMetricsF(sample->font).horizontalAdvance(sample->text);
}
