// The pixvane program with a user at the crop and expand window: started by a test's window host
// as window 60, it carries out each step the test (playing the main window) calls "drive" with, as
// the user's mouse would, and answers the main window with "driven" and what the window then holds.
//   {"step": "report"}                        answers at once
//   {"step": "drag", "by": 200}               drags the frame's right handle outwards
//   {"step": "drag", "by": 60, "anchor": "left"}  drags the left handle outwards
//   {"step": "generate"}                      taps generate; answers when the run ended
//   {"step": "insert"}                        taps insert; answers when the window was minimised
//   {"step": "insert_twice"}                  taps insert twice in a row; answers with the toast
//   {"step": "prompt_tab", "negative": true}  taps the prompt box's negative (or positive) tab
//   {"step": "type", "text": "a，b"}           types the text into the prompt field
//   {"step": "prompt_words"}                  taps the prompt-words icon
// Started as window 50 (the prompt words window the panel opens), it answers "report" and:
//   {"step": "use"}                           taps "use"; no answer comes (the window closes)
//   {"step": "grab", "path": "...", "advanced": true}  saves what the window shows (with its
//                                             advanced dialog open) as a PNG, for looking at it
#include "app/app_startup.h"
#include "core/event_bus.h"
#include "core/global_events.h"
#include "core/service_registry.h"
#include "engine/ai_panel_manager.h"
#include "expand/crop_image_page.h"
#include "expand/crop_image_view.h"
#include "expand/edit_data.h"
#include "expand/extend_image_manager.h"
#include "expand/extend_image_panel_page.h"
#include "expand/extend_prompt_box.h"
#include "expand/get_crop_frame_ui.h"
#include "fleet/multi_window_tools.h"
#include "picture/picture_limits.h"
#include "prompts/prompt_edit_area.h"
#include "prompts/prompt_pill.h"
#include "prompts/prompt_word_edit_bloc.h"
#include "prompts/prompt_word_edit_page.h"
#include "prompts/prompt_word_edit_view.h"
#include "toolwin/insert_btn.h"
#include "ui/controls/pill_button.h"
#include "ui/toast_view.h"
#include "ui/uix.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QElapsedTimer>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

CropImagePage *page()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = widget->findChild<CropImagePage *>())
            return found;
    }
    return nullptr;
}

PromptWordEditPage *promptWords()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        if (auto *found = widget->findChild<PromptWordEditPage *>())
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

bool minimised()
{
    CropImagePage *shown = page();
    return shown && (shown->window()->windowState() & Qt::WindowMinimized);
}

EnumAIState generation()
{
    auto &registry = ServiceRegistry::instance();
    return registry.has<AIPanelManager>() ? registry.of<AIPanelManager>()->genState : EnumAIState::Normal;
}

void answer(const std::string &step)
{
    CropImagePage *shown = page();
    Json report{{"step", step}};
    if (shown) {
        const CropImageState &state = shown->bloc().cropState();
        report["inited"] = state.viewStat == ViewStat::INITED && shown->editor()->preview().width() > 0
            && state.editData->hasFrame();
        report["connected"] = state.connState == AIConnState::connected;
        report["generation"] = enumAIStateText(generation()).toStdString();
        report["folder"] = state.params.outputFolder.toStdString();
        report["selectedTab"] = state.selectedTab;
        report["selected"] = state.selectedItem ? Json(state.selectedItem->pid.toStdString()) : Json();
        report["minimised"] = minimised();
        const EditData &data = *state.editData;
        const auto rect = [](const QRectF &r) { return Json::array({r.x(), r.y(), r.width(), r.height()}); };
        report["frame"] = data.cropRect ? rect(*data.cropRect) : Json();
        report["picture"] = rect(data.imgRect);
        auto &registry = ServiceRegistry::instance();
        report["dialogs"] = registry.has<UIX>() ? registry.of<UIX>()->openDialogs().size() : 0;
        ExtendImagePanelPage *panel = shown->view()->panel();
        report["prompt"] = shown->bloc().store().prompt.toStdString();
        report["negativePrompt"] = shown->bloc().store().negativePrompt.toStdString();
        report["isNegative"] = panel->bloc().state().isNegative;
        report["field"] = panel->view()->promptBox()->field()->toPlainText().toStdString();
    }
    if (PromptWordEditPage *words = promptWords())
        report["promptWords"] = words->bloc().state().viewStat == ViewStat::INITED;
    report["toast"] = toast().toStdString();
    MultiWindowTools::sendEventToMain(QStringLiteral("driven"), report);
}

// Answers once `done` holds, looking again every 50 ms for up to 50 s.
void answerWhen(const std::string &step, std::function<bool()> done)
{
    auto *timer = new QTimer(qApp);
    auto *clock = new QElapsedTimer;
    clock->start();
    timer->setInterval(50);
    QObject::connect(timer, &QTimer::timeout, [timer, clock, step, done = std::move(done)] {
        if (!done() && clock->elapsed() < 50000)
            return;
        timer->stop();
        timer->deleteLater();
        delete clock;
        answer(step);
    });
    timer->start();
}

void tap(QWidget *widget)
{
    if (widget)
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
}


void drive(const Json &args)
{
    CropImagePage *shown = page();
    const std::string step = args.value("step", "");
    if (PromptWordEditPage *words = promptWords(); words && step == "use") {
        tap(words->view()->editArea()->useButton());
        return;
    }
    if (!shown) {
        answer(step);
        return;
    }
    if (step == "drag") {
        GetCropFrameUI *editor = shown->editor();
        const bool left = args.value("anchor", "right") == "left";
        const QPoint from = editor->hitBox({GetCropFrameUI::HitKind::frameHandle, left ? AnchorType::left : AnchorType::right})
                                .center()
                                .toPoint();
        const QPoint to = from + QPoint(left ? -args.value("by", 100) : args.value("by", 100), 0);
        QTest::mousePress(editor, Qt::LeftButton, {}, from);
        for (int i = 1; i <= 10; ++i)
            QTest::mouseMove(editor, from + (to - from) * i / 10);
        QTest::mouseRelease(editor, Qt::LeftButton, {}, to);
        QTimer::singleShot(100, [step] { answer(step); });
    } else if (step == "generate") {
        tap(shown->generateButton());
        // Ends at PushImage or Normal once it has left them.
        answerWhen(step, [left = false]() mutable {
            const EnumAIState now = generation();
            if (now != EnumAIState::Normal && now != EnumAIState::PushImage)
                left = true;
            return left && (now == EnumAIState::Normal || now == EnumAIState::PushImage);
        });
    } else if (step == "generate_idle") {
        tap(shown->generateButton());
        QTimer::singleShot(500, [step] { answer(step); });
    } else if (step == "insert") {
        tap(shown->insertButton()->shown());
        answerWhen(step, [] { return minimised(); });
    } else if (step == "insert_twice") {
        // Once the toast of the generation has gone, so the next one shows.
        // The second tap after the button's guard against a double tap, while the first insert
        // still runs.
        answerWhen(step, [tapped = 0, since = QElapsedTimer()]() mutable {
            if (tapped == 0 && toast().isEmpty()) {
                tap(page()->insertButton()->shown());
                since.start();
                tapped = 1;
            } else if (tapped == 1 && since.elapsed() >= 300) {
                tap(page()->insertButton()->shown());
                tapped = 2;
            }
            return tapped == 2 && !toast().isEmpty();
        });
    } else if (step == "grab") {
        if (args.value("advanced", false))
            sendEvent(HotkeyAdvance{});
        const QString path = QString::fromStdString(args.value("path", ""));
        QTimer::singleShot(800, [step, path] {
            if (CropImagePage *again = page())
                again->window()->grab().save(path);
            answer(step);
        });
    } else if (step == "prompt_tab") {
        tap(shown->view()->panel()->view()->promptBox()->tab(args.value("negative", false)));
        QTimer::singleShot(100, [step] { answer(step); });
    } else if (step == "type") {
        shown->view()->panel()->view()->promptBox()->field()->setPlainText(QString::fromStdString(args.value("text", "")));
        QTimer::singleShot(100, [step] { answer(step); });
    } else if (step == "prompt_words") {
        tap(shown->view()->panel()->view()->promptBox()->promptWordsIcon());
        QTimer::singleShot(100, [step] { answer(step); });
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
