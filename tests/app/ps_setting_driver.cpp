// The pixvane program with a user at the keyboard: started by a test's window host as the
// Photoshop settings window, it plays the user once the page shows (add an installation through
// the dialog, then close the window from its title bar) and writes each step to standard output.
//   PIXVANE_DRIVE_PS_PATH  the Photoshop executable to type into the dialog
#include "app/app_startup.h"
#include "picture/picture_limits.h"
#include "toolwin/photo_shop_item_view.h"
#include "toolwin/photo_shop_setting_view.h"
#include "toolwin/ps_config_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

void say(const char *step)
{
    std::fprintf(stdout, "driver: %s\n", step);
    std::fflush(stdout);
}

PhotoShopSettingView *page()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = widget->findChild<PhotoShopSettingView *>())
            return found;
    }
    return nullptr;
}

// Runs `then` once `ready` holds, looking again every 100 ms; the tap guard of the window needs
// its 200 ms between two taps anyway.
void when(std::function<bool()> ready, std::function<void()> then)
{
    auto *timer = new QTimer(qApp);
    timer->setInterval(100);
    QObject::connect(timer, &QTimer::timeout, [timer, ready = std::move(ready), then = std::move(then)] {
        if (!ready())
            return;
        timer->stop();
        timer->deleteLater();
        QTimer::singleShot(250, qApp, then);
    });
    timer->start();
}

void click(QWidget *widget)
{
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}

void drive()
{
    const QString path = qEnvironmentVariable("PIXVANE_DRIVE_PS_PATH");
    when([] { return page() && page()->isVisible() && page()->bloc().state().viewStat == ViewStat::INITED; },
         [path] {
             say("page shown");
             click(page()->addButton());
             when([] { return page()->configDialog() != nullptr; }, [path] {
                 QTest::keyClicks(page()->configDialog()->pathBox(), path);
                 QTest::keyClicks(page()->configDialog()->notesBox(), QStringLiteral("Driven"));
                 click(page()->configDialog()->saveButton());
                 when([] { return !page()->configDialog() && !page()->tiles().isEmpty(); }, [] {
                     say("installation added");
                     click(page()->findChild<QWidget *>(QStringLiteral("closeIcon")));
                 });
             });
         });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(drive)

int main(int argc, char *argv[])
{
    PictureLimits::install();
    return AppStartup::run(argc, argv);
}
