// The pixvane program with a user at the keyboard of the Stable Diffusion advanced settings window:
// started by a test's window host as window 20, it carries out each step the test (playing the main
// window) calls "drive" with, as the user's mouse and keyboard would, and answers the main window
// with "driven" and what the window then holds and shows.
//   {"step": "slide", "input": "sampling_step", "stop": 150}   moves a slider to a stop
//   {"step": "type", "input": "sampling_step", "text": "200"}  types into an emptied input
//   {"step": "pick_model", "model": "..."}                     picks a model, answers with its toast
//   {"step": "report"}                                         answers at once
//   {"step": "close_icon"}, {"step": "close_hotkey"}           close the window (its icon, Esc); no answer
#include "app/app_startup.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/service_registry.h"
#include "engine/stable_diffusion_global_cfg.h"
#include "enginewin/sd_advance_page.h"
#include "enginewin/sd_advance_view.h"
#include "fleet/multi_window_tools.h"
#include "picture/picture_limits.h"
#include "ui/controls/dropdown_btn.h"
#include "ui/controls/dropdown_overlay.h"
#include "ui/toast_view.h"
#include "ui/uix.h"
#include "winkit/advance_slider.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

SdAdvancePage *page()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = widget->findChild<SdAdvancePage *>())
            return found;
    }
    return nullptr;
}

QString toast()
{
    auto &registry = ServiceRegistry::instance();
    const ToastView *shown = registry.has<UIX>() ? registry.of<UIX>()->shownToast() : nullptr;
    return shown ? shown->message() : QString();
}

AdvancedInputType inputOf(const Json &args)
{
    const std::string name = args.value("input", "");
    if (name == "text_strength")
        return AdvancedInputType::text_strength;
    if (name == "pic_diff")
        return AdvancedInputType::pic_diff;
    return AdvancedInputType::sampling_step;
}

void answer(const std::string &step)
{
    SdAdvancePage *shown = page();
    Json report{{"step", step}};
    if (shown) {
        const SdAdvanceState &state = shown->bloc().state();
        const StableDiffusionAdvanceCfg *entry = state.entry();
        report["inited"] = state.viewStat == ViewStat::INITED;
        report["steps"] = entry && entry->sampling_step ? Json(*entry->sampling_step) : Json();
        report["model"] = entry && entry->model ? Json(entry->model->toStdString()) : Json();
        report["modelShown"] = shown->view()->modelDropdown() ? shown->view()->modelDropdown()->value().toStdString() : "";
        report["stepsText"] = shown->view()->input(AdvancedInputType::sampling_step)->text().toStdString();
    }
    report["toast"] = toast().toStdString();
    MultiWindowTools::sendEventToMain(QStringLiteral("driven"), report);
}

// Answers once `done` holds, looking again every 50 ms for up to 20 s.
void answerWhen(const std::string &step, std::function<bool()> done)
{
    auto *timer = new QTimer(qApp);
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, step, done = std::move(done)] {
        if (!done() && clock->elapsed() < 20000)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        answer(step);
    });
    timer->start();
}

void drive(const Json &args)
{
    SdAdvancePage *shown = page();
    const std::string step = args.value("step", "");
    if (!shown) {
        answer(step);
        return;
    }
    SdAdvanceView *view = shown->view();
    if (step == "slide") {
        view->slider(inputOf(args))->setValue(args.value("stop", 0));
        QTimer::singleShot(100, [step] { answer(step); });
    } else if (step == "type") {
        QLineEdit *input = view->input(inputOf(args));
        input->clear();
        QTest::keyClicks(input, QString::fromStdString(args.value("text", "")));
        QTimer::singleShot(100, [step] { answer(step); });
    } else if (step == "pick_model") {
        const QString before = toast();
        const QString model = QString::fromStdString(args.value("model", ""));
        // The menu of the previous pick shrinks shut before the next one opens, and the window
        // shows a centred toast only 300 ms after the previous one: a user is never quicker.
        QElapsedTimer since;
        since.start();
        answerWhen(step, [before, model, since, picked = false]() mutable {
            DropdownBtn *models = page() ? page()->view()->modelDropdown() : nullptr;
            if (!picked && models && !models->menu() && since.elapsed() >= 500) {
                models->openMenu();
                models->menu()->chooseRow(models->menu()->items().indexOf(model));
                picked = true;
            }
            if (!picked || toast().isEmpty() || toast() == before)
                return false;
            // The toast may come a turn before the list shows the model the state settled on
            // (the one picked, or the one before after a refusal): the answer waits for both.
            if (!page())
                return true;
            const SdAdvanceState &state = page()->bloc().state();
            const StableDiffusionAdvanceCfg *entry = state.entry();
            const QString settled = entry && entry->model ? *entry->model : QString();
            return !models || models->value() == settled;
        });
    } else if (step == "close_icon") {
        // After the window's tap guard of the previous tap.
        QPointer<QWidget> close = view->toolbar()->findChild<QWidget *>(QStringLiteral("closeIcon"));
        QTimer::singleShot(250, [close] {
            if (close)
                QTest::mouseClick(close, Qt::LeftButton, {}, close->rect().center());
        });
    } else if (step == "close_hotkey") {
        // A key press of the window, as the keyboard gives it: it reaches the page only through
        // the hot keys the window registered.
        QTest::keyClick(view->window()->windowHandle(), Qt::Key_Escape);
    } else {
        answer(step);
    }
}

void listen()
{
    static Subscription steps = registerGlobalEvent<OnMultiWindowEvent>([](const OnMultiWindowEvent &event) {
        if (event.method == QLatin1String("drive") && event.arguments)
            drive(*event.arguments);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(listen)

int main(int argc, char *argv[])
{
    PictureLimits::install();
    return AppStartup::run(argc, argv);
}
