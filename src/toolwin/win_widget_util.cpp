/*
 * Makes the shared controls of the AI tool windows and connects them to the window's logic. The
 * generate button redraws on each state change of the bloc, while the toolbar is given callbacks
 * that read the bloc when called. Sizes and margins come in design units, and missing language
 * services fall back to key names.
 */
#include "toolwin/win_widget_util.h"

#include "core/i18n.h"
#include "engine/ai_panel_manager.h"
#include "platform/screen_adapter2.h"
#include "toolwin/ai_tool_view_rules.h"
#include "toolwin/ai_win_tap_bar.h"
#include "toolwin/base_ai_bloc.h"
#include "ui/controls/button_widgets.h"
#include "ui/controls/pill_button.h"
#include "ui/window/tool_bar.h"
#include "winkit/generate_button.h"
#include "winkit/panel_look.h"

#include <QHBoxLayout>

// The tap handler and render hold the bloc by reference, so the bloc must live as long as the
// button can be tapped.
GenerateButton *generateAIButton(BaseAIBloc &bloc, std::shared_ptr<I18N> texts, QWidget *parent)
{
    auto *button = new GenerateButton([&bloc] { bloc.onGenerateTap(); }, parent);
    const auto render = [button, &bloc, texts] {
        const EnumAIState state = bloc.holder().genState;
        // Without a language service the key itself is shown.
        const LangLookup lang = [texts](const QString &key) { return texts ? texts->textSpecial(key) : key; };
        button->show(AIToolViewRules::buttonLook(state), AIToolViewRules::generateText(state, lang),
                     bloc.holder().genProgress);
    };
    // With the button as context object, Qt drops the connection when the button is destroyed, so
    // render never uses a dead button.
    QObject::connect(&bloc, &BlocBase::stateChanged, button, render);
    // The signal only reports later changes, so the first look is drawn by hand.
    render();
    return button;
}

AIWinTapBar *getAIWinTapBar(int selected, const QList<LangKey> &titles, std::function<void(int)> onTap,
                            std::shared_ptr<I18N> texts, std::optional<QList<std::pair<QString, QString>>> iconPaths,
                            bool isTransparent)
{
    return new AIWinTapBar(selected, aiWinTapTitles(titles, texts), std::move(onTap), std::move(iconPaths), isTransparent);
}

QStringList aiWinTapTitles(const QList<LangKey> &titles, const std::shared_ptr<I18N> &texts)
{
    QStringList shown;
    // Gives one title for each key, in the same order.
    for (const LangKey key : titles)
        shown.append(texts ? texts->text(key) : langKeyName(key));
    return shown;
}

QWidget *getWinMainBtn(const QString &text, QSizeF size, QMarginsF margin, std::function<void()> onTap)
{
    TextStyle style = Font_Regular_400(Qt::white, 16);
    PillButton *pill = ButtonWidgets::CommonButton(text, {QColor::fromRgba(0xFF4A4A4A)}, {QColor::fromRgba(0xFF6E6E6E)},
                                                   size.height(), std::move(onTap), style, size.width());
    // The pill sits in a transparent box whose layout supplies the margin, so callers receive the
    // box and not the pill.
    auto *box = new QWidget;
    box->setObjectName(QStringLiteral("winMainBtn"));
    box->setAttribute(Qt::WA_TranslucentBackground);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(qRound(sd(margin.left())), qRound(sd(margin.top())), qRound(sd(margin.right())),
                            qRound(sd(margin.bottom())));
    row->addWidget(pill);
    return box;
}

void setWinMainBtnText(QWidget *button, const QString &text)
{
    // Looks for the pill among the children, so it expects the box that getWinMainBtn() returns; a
    // pill passed directly would not find itself. A null button, or one without a pill inside, is
    // left alone.
    if (auto *pill = button ? button->findChild<PillButton *>() : nullptr)
        pill->setText(text);
}

QWidget *aiWindowToolbar(BaseAIBloc &bloc, std::shared_ptr<I18N> texts, std::shared_ptr<WindowController> controller,
                         const QString &title)
{
    SubWindowToolbarOptions options;
    // The bar may outlive its logic object by a close in flight.
    const BlocBase::Lifeline alive = bloc.lifeline();
    // The lifeline is tested before the bloc is touched, because the reference dangles once the
    // bloc is gone; the bar then shows the Normal stage.
    options.stage = [&bloc, alive] {
        if (!alive)
            return GenerationStage::Normal;
        switch (bloc.holder().genState) {
        case EnumAIState::Uploading:
            return GenerationStage::Uploading;
        case EnumAIState::Generating:
            return GenerationStage::Generating;
        case EnumAIState::Sorting:
            return GenerationStage::Sorting;
        case EnumAIState::GetImage:
            return GenerationStage::GetImage;
        case EnumAIState::PushImage:
            return GenerationStage::PushImage;
        // Normal has its own case instead of a default, so a compiler that warns about unhandled
        // enum values can point out a new state here.
        case EnumAIState::Normal:
            break;
        }
        return GenerationStage::Normal;
    };
    options.confirmCancel = [&bloc, alive]() -> QCoro::Task<bool> {
        // With the logic gone there is nobody left to ask, so the answer is yes. Otherwise the
        // bloc's beforeClose() decides, and its answer is passed on unchanged.
        if (!alive)
            co_return true;
        co_return co_await bloc.beforeClose();
    };
    return ToolBar::subWindowToolbar(std::move(texts), std::move(controller), title, std::move(options));
}
