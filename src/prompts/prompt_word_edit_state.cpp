/*
 * Turns the launch arguments into the window's starting words and texts, and finds the selected
 * sub-category and its loaded words. Reading is lenient: an argument that is missing or of the
 * wrong type gives an empty list or a default, not an error. The lookups return an empty optional
 * when a position or the cache does not reach.
 */
#include "prompts/prompt_word_edit_state.h"

#include "core/json.h"
#include "core/log_x.h"
#include "model/prompt_util.h"

#include <QTextBoundaryFinder>

namespace {

QList<PromptWordListItem> wordsFrom(const Json &args, const char *key)
{
    QList<PromptWordListItem> words;
    const auto list = args.find(key);
    if (list == args.end() || !list->is_array())
        return words;
    for (const Json &item : *list) {
        // Caught per item, so one unreadable word costs only itself and the others keep their
        // order.
        try {
            words.append(PromptWordListItem::fromJson(item));
        } catch (const std::exception &error) {
            LogX::w(QStringLiteral("提示词参数无法读取：") + QString::fromUtf8(error.what()));
        }
    }
    return words;
}

} // namespace

QString PromptWordEditState::cutToLimit(const QString &text)
{
    if (text.size() <= maxWordNum)
        return text;
    // Grapheme clusters, not only code points: a flag or a family emoji is one character to the
    // user, and half of one is a different picture.
    QTextBoundaryFinder characters(QTextBoundaryFinder::Grapheme, text);
    // With 699 letters and then a two-unit emoji the size is 701; position 700 is inside the
    // emoji, so the cut steps back to 699.
    characters.setPosition(maxWordNum);
    if (!characters.isAtBoundary())
        characters.toPreviousBoundary();
    // A position of -1 would make left() return the whole text, hence the lower bound.
    return text.left(std::max<qsizetype>(characters.position(), 0));
}

void PromptWordEditState::init(const RouteSettings &settings)
{
    routeSettings = settings;
    const Json &args = settings.arguments;
    if (!args.is_object())
        return;
    const auto negative = args.find("isNegative");
    isNegative = negative != args.end() && negative->is_boolean() && negative->get<bool>();
    promptArr = wordsFrom(args, "promptArr");
    negativePromptArr = wordsFrom(args, "negativePromptArr");
    const auto from = args.find("openFrom");
    if (from != args.end() && from->is_number_integer())
        openFrom = from->get<int>();
    prompt = PromptUtil::promptArrToStr(promptArr);
    negativePrompt = PromptUtil::promptArrToStr(negativePromptArr);
}

std::optional<qint64> PromptWordEditState::subIdIn(const QList<PromptTypeItem> &categories, int main, int second)
{
    if (main < 0 || main >= categories.size())
        return std::nullopt;
    const QList<PromptTypeSubItem> &subs = categories.at(main).sub;
    if (second < 0 || second >= subs.size())
        return std::nullopt;
    // A sub-category without an id counts as id 0, which is not the same as no selection.
    return subs.at(second).id.value_or(0);
}

std::optional<qint64> PromptWordEditState::selectedSubId() const
{
    return subIdIn(promptTypList, mainTabCurrent, secondTabCurrent);
}

std::optional<PromptWordSuperList> PromptWordEditState::shownEntry() const
{
    const std::optional<qint64> id = selectedSubId();
    if (!id)
        return std::nullopt;
    // constFind tells a missing entry from one that holds no words.
    const auto entry = promptListMap.constFind(*id);
    if (entry == promptListMap.constEnd())
        return std::nullopt;
    return *entry;
}
