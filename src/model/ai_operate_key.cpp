/*
 * Maps operations to their stable names, language keys and labels, and back again. The name table
 * is indexed by the enum's value, while the search by label walks the panel's list.
 */
#include "model/ai_operate_key.h"

#include "model/global_const.h"

#include <array>

namespace {

// Entry i names the enum value i, so the order must follow AIOperateKey: art_fusion is 7 and finds
// "art_fusion".
constexpr std::array<const char *, 9> kNames = {
    "text_to_pic", "repaint", "ai_matting", "expand_pic", "line_draft_coloring",
    "non_destructive", "similarity_graph", "art_fusion", "fix_hd",
};

} // namespace

namespace AIOperateKeyExtension {

QString name(AIOperateKey key)
{
    return QString::fromLatin1(kNames.at(static_cast<std::size_t>(key)));
}

QString labelKey(AIOperateKey key)
{
    return key == AIOperateKey::art_fusion ? QStringLiteral("art_merge") : name(key);
}

QString value(AIOperateKey key, const LangLookup &lookup)
{
    // Calling an empty std::function throws, so without a lookup the label is empty.
    return lookup ? lookup(labelKey(key)) : QString();
}

} // namespace AIOperateKeyExtension

AIOperateKey AIOperateKeyFromString(const QString &name)
{
    for (std::size_t i = 0; i < kNames.size(); ++i) {
        if (name == QLatin1String(kNames[i]))
            return static_cast<AIOperateKey>(i);
    }
    return AIOperateKey::repaint;
}

std::optional<AIOperateKey> getAIOperateIndex(const QString &label, const LangLookup &lookup)
{
    // When two labels read the same, the operation earlier in the panel's order wins.
    for (AIOperateKey key : GlobalConst::aiOperateList()) {
        if (AIOperateKeyExtension::value(key, lookup) == label)
            return key;
    }
    return std::nullopt;
}
