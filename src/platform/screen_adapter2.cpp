#include "platform/screen_adapter2.h"

#include "core/log_x.h"
#include "core/number_text.h"
#include "platform/display_info.h"

#include <optional>

namespace {

constexpr double designWidth = 1920.0;
constexpr double designHeight = 1056.0;

struct State {
    double scale = 1.0;
    double uiFactor = 0.8;
    QSizeF screen{1920.0, 1080.0};
    std::optional<QSizeF> primaryDisplay;
};

State &state()
{
    static State s;
    return s;
}

// A display that reports no area is as good as none: a scale from it would shrink the whole
// interface to nothing.
std::optional<QSizeF> readPrimaryDisplay()
{
    std::optional<QSizeF> display = DisplayInfo::instance().primaryDisplaySize();
    if (display && (!(display->width() > 0) || !(display->height() > 0)))
        return std::nullopt;
    return display;
}

QString num(double value)
{
    return NumberText::shortestDouble(value);
}

} // namespace

double ScreenAdapter2::scaleFor(QSizeF windowSize)
{
    const std::optional<QSizeF> display = readPrimaryDisplay();
    if (!display) {
        LogX::e(QStringLiteral("缩放计算缩放异常 => w=") + num(windowSize.width()) + QStringLiteral(" , h=")
                + num(windowSize.height()));
        return 1.0;
    }
    const double rw = display->width() / designWidth;
    const double rh = display->height() / designHeight;
    if (rw == 1.0 && rh == 1.0)
        return 1.0;
    if (rw == 1.0) {
        if (rh <= 1.0)
            return rh;
        const double e = windowSize.width() * rh + 200;
        return e >= display->width() ? display->width() / e : rh;
    }
    if (rh == 1.0) {
        if (rw <= 1.0)
            return rw;
        const double e = windowSize.height() * rw + 200;
        return e >= display->height() ? display->height() / e : rw;
    }
    return (rw + rh) / 2;
}

QCoro::Task<> ScreenAdapter2::initialize(QSizeF designSize)
{
    State &s = state();
    if (!s.primaryDisplay) {
        s.primaryDisplay = readPrimaryDisplay();
        if (!s.primaryDisplay) {
            LogX::e(QStringLiteral("获取屏幕信息异常 => w=") + num(s.screen.width()) + QStringLiteral(" , h=")
                    + num(s.screen.height()) + QStringLiteral(" , s=") + num(s.scale) + QStringLiteral(" , wr=")
                    + num(DisplayInfo::instance().devicePixelRatio()));
        }
    }
    if (s.primaryDisplay)
        s.screen = *s.primaryDisplay;
    s.scale = scaleFor(designSize);
    LogX::i(QStringLiteral("屏幕适配 => w=") + num(s.screen.width()) + QStringLiteral(" , h=") + num(s.screen.height())
            + QStringLiteral(" , s=") + num(s.scale));
    co_return;
}

QCoro::Task<QSizeF> ScreenAdapter2::calScaledWindowSize(QSizeF size, bool pixelRatio)
{
    // Qt sizes windows in logical pixels on every system and applies the display's pixel ratio
    // itself; applying it here as well would make a window that much too large on a scaled
    // Windows display. The flag is kept for the callers that ask for device pixels.
    Q_UNUSED(pixelRatio);
    const double factor = scaleFor(size);
    co_return QSizeF(size.width() * factor, size.height() * factor);
}

double ScreenAdapter2::scale()
{
    return state().scale;
}

double ScreenAdapter2::uiFactor()
{
    return state().uiFactor;
}

void ScreenAdapter2::setUiFactor(double factor)
{
    state().uiFactor = factor;
}

QSizeF ScreenAdapter2::screenSize()
{
    return state().screen;
}

void ScreenAdapter2::resetForTests()
{
    state() = State();
}

double sd(double x)
{
    return x * ScreenAdapter2::scale() * ScreenAdapter2::uiFactor();
}
