#pragma once

#include "model/lang_lookup.h"

#include <QString>

#include <optional>

// The AI operation. Its name is stable: it is stored in files and preferences, passed in window
// arguments and engine settings, and sent in usage events. Do not reorder: the index is part of
// what the screens exchange.
enum class AIOperateKey {
    text_to_pic,
    repaint,
    ai_matting,
    expand_pic,
    line_draft_coloring,
    non_destructive,
    similarity_graph,
    art_fusion,
    fix_hd,
};

namespace AIOperateKeyExtension {

QString name(AIOperateKey key);
// The language key of the operation's label (art_fusion is labelled by "art_merge").
QString labelKey(AIOperateKey key);
// The label in the current language.
QString value(AIOperateKey key, const LangLookup &lookup);

} // namespace AIOperateKeyExtension

// The operation of that exact name; repaint when no operation has it.
AIOperateKey AIOperateKeyFromString(const QString &name);

// The operation of the panel's list whose label is `label`; nothing for a label of an operation
// the panel does not offer.
std::optional<AIOperateKey> getAIOperateIndex(const QString &label, const LangLookup &lookup);
