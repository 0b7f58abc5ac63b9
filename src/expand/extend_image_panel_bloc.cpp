/*
 * Turns what the user does in the expand panel into changes of the shared store, and publishes a
 * new panel state after each one. The texts in the store are what counts: the text controller only
 * mirrors the prompt of the active tab, and the word lists are rebuilt from the texts when the
 * prompt words window opens. That window's answer takes the opposite way, from lists to texts to
 * the box. Changes are written through current() and shown once refresh() has led to an emitted
 * clone.
 */
#include "expand/extend_image_panel_bloc.h"

#include "core/global_events.h"
#include "core/json.h"
#include "core/json_reader.h"
#include "core/log_x.h"
#include "core/text_controller.h"
#include "engine/ai_panel_manager.h"
#include "expand/crop_image_bloc.h"
#include "expand/extend_image_manager.h"
#include "model/prompt_util.h"

namespace {

Json wordsJson(const QList<PromptWordListItem> &words)
{
    Json list = Json::array();
    for (const PromptWordListItem &word : words)
        list.push_back(word.toJson());
    return list;
}

// Reads one word list out of the window's answer. A missing key or a value that is not an array
// gives an empty list, and entries that are not objects are passed over, so one bad entry does not
// cost the others.
QList<PromptWordListItem> wordsOf(const Json &answer, const char *key)
{
    QList<PromptWordListItem> words;
    const auto found = answer.find(key);
    if (found == answer.end() || !found->is_array())
        return words;
    for (const Json &item : *found)
        if (item.is_object())
            words.append(PromptWordListItem::fromJson(item));
    return words;
}

} // namespace

ExtendImagePanelBloc::ExtendImagePanelBloc(CropImageBloc &parent, Collaborators collaborators)
    : BaseBloc<ExtendImagePanelState>(std::make_unique<ExtendImagePanelState>())
    , m_parent(parent)
    , m_c(std::move(collaborators))
{
    on<ExtendImagePanelInitEvent>([this](const ExtendImagePanelInitEvent &) {
        current().viewStat = ViewStat::INITED;
        // The history is read at its first use; the panel shows it from then on.
        store().getHistoryList();
        emitClone();
    });
    on<ExtendImagePanelRefreshEvent>([this](const ExtendImagePanelRefreshEvent &) { emitClone(); });
    on<ExtendImageHintEvent>([this](const ExtendImageHintEvent &) { openPromptWords(); });
    on<ExtendImagePanelHoverEvent>([this](const ExtendImagePanelHoverEvent &event) {
        current().hoverIndex = event.index;
        refresh();
    });
    // Both subscriptions are for events from outside the panel. The hotkey adds the same event as
    // the prompt words icon, so both ways in end in openPromptWords().
    registerEvent<OnMultiWindowEvent>([this](const OnMultiWindowEvent &event) { takeBackPrompts(event); });
    registerEvent<OnHotkeyEvent>([this](const OnHotkeyEvent &event) {
        if (event.action == HotKeyEnum::prompt_generator)
            add(ExtendImageHintEvent{});
    });
}

void ExtendImagePanelBloc::refresh()
{
    add(ExtendImagePanelRefreshEvent{});
}

ExtendImageManager &ExtendImagePanelBloc::store() const
{
    return m_parent.store();
}

// Any state other than these two locks the prompt. The view uses the answer to disable the field,
// and clearPrompt() asks again for itself because the clear icon's visibility depends only on
// whether there is text.
bool ExtendImagePanelBloc::promptEditable() const
{
    const EnumAIState now = m_parent.holder().genState;
    return now == EnumAIState::Normal || now == EnumAIState::PushImage;
}

void ExtendImagePanelBloc::promptChanged(const QString &text)
{
    LogX::d(QStringLiteral("扩图提示词：") + text);
    QString stored = text;
    // A full-width comma (U+FF0C) is stored as an ASCII one, so "a，b" becomes "a,b" in the store.
    // The controller is not touched, so the box goes on showing what was typed until
    // showActivePrompt() next runs.
    stored.replace(QChar(0xFF0C), QLatin1Char(','));
    if (state().isNegative)
        store().negativePrompt = stored;
    else
        store().prompt = stored;
    refresh();
}

void ExtendImagePanelBloc::selectPromptTab(bool negative)
{
    if (state().isNegative == negative)
        return;
    // The flag has to change before showActivePrompt(), which picks the text by it. In the other
    // order the box would keep the old tab's text.
    current().isNegative = negative;
    showActivePrompt();
    refresh();
}

void ExtendImagePanelBloc::clearPrompt()
{
    if (!promptEditable())
        return;
    if (state().isNegative) {
        store().negativePrompt.clear();
        // The word list goes together with its text, so the panel's state does not keep words for
        // a prompt that is now empty. The other tab's prompt stays.
        current().negativePromptArr = {};
    } else {
        store().prompt.clear();
        current().promptArr = {};
    }
    // Set after the store, so the field's change stores what it already holds.
    state().promptController->setText(QString());
    refresh();
}

void ExtendImagePanelBloc::showActivePrompt()
{
    state().promptController->setText(state().isNegative ? store().negativePrompt : store().prompt);
}

void ExtendImagePanelBloc::openPromptWords()
{
    ExtendImageManager &s = store();
    // The texts may have been typed since the lists were last made, so both lists are derived
    // again before they are sent. The previous list goes in as the second argument, and the
    // results are copied to the store to keep the two in step.
    current().promptArr = PromptUtil::promptStrToArr(s.prompt, state().promptArr);
    current().negativePromptArr = PromptUtil::promptStrToArr(s.negativePrompt, state().negativePromptArr);
    s.promptArr = state().promptArr;
    s.negativePromptArr = state().negativePromptArr;
    Json arguments = Json::object();
    arguments["isNegative"] = state().isNegative;
    arguments["promptArr"] = wordsJson(state().promptArr);
    arguments["negativePromptArr"] = wordsJson(state().negativePromptArr);
    arguments["openFrom"] = openFromExpand;
    if (m_c.openPromptWords)
        m_c.openPromptWords(std::move(arguments));
}

void ExtendImagePanelBloc::takeBackPrompts(const OnMultiWindowEvent &event)
{
    // Only the prompt words window answers with prompts; anything else calling the method, or an
    // answer that is not a JSON object, leaves the prompts as they are.
    if (event.method != QLatin1String("refresh_prompt") || event.fromWindowId != promptWordsWindowId
        || !event.arguments)
        return;
    // The answer can come as a JSON object or as a string holding JSON text. The string is parsed
    // first, so the object check below covers both forms.
    Json answer = *event.arguments;
    if (answer.is_string())
        answer = JsonReader::readText(answer.get_ref<const std::string &>()).value;
    if (!answer.is_object()) {
        LogX::w(QStringLiteral("提示词窗口的回复无法解析"));
        return;
    }
    // Both lists are replaced, not merged: a key absent from the answer empties its list. The
    // store's texts are then built from the new lists, and this must precede showActivePrompt(),
    // which reads those texts.
    current().promptArr = wordsOf(answer, "promptArr");
    current().negativePromptArr = wordsOf(answer, "negativePromptArr");
    ExtendImageManager &s = store();
    s.prompt = PromptUtil::promptArrToStr(state().promptArr);
    s.negativePrompt = PromptUtil::promptArrToStr(state().negativePromptArr);
    s.promptArr = state().promptArr;
    s.negativePromptArr = state().negativePromptArr;
    showActivePrompt();
    refresh();
}

// One tap moves by arrowStep, except within arrowSnap of the end it heads for, where it lands
// exactly on that end. Going left, offset 30 gives 0 and offset 200 gives -400; going right with
// maxExtent 1000, offset 960 gives 1000 and offset 700 gives 1300. Results outside the strip are
// therefore normal, and the caller has to clamp them.
double ExtendImagePanelBloc::arrowTarget(bool left, double offset, double maxExtent)
{
    if (left)
        return offset < arrowSnap ? 0 : offset - arrowStep;
    return maxExtent - offset < arrowSnap ? maxExtent : offset + arrowStep;
}

#include "moc_extend_image_panel_bloc.cpp"
