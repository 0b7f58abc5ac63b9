/*
 * Maps a generation state and its facts to texts, a button look and yes-or-no answers. The
 * functions keep no state, so they may be called in any order. Texts are looked up by key, and
 * without a lookup the key itself is shown.
 */
#include "toolwin/ai_tool_view_rules.h"

namespace AIToolViewRules {

namespace {

QString text(const LangLookup &lang, const char *key)
{
    return lang ? lang(QString::fromLatin1(key)) : QString::fromLatin1(key);
}

} // namespace

QString sortingText(const Facts &facts, const LangLookup &lang)
{
    // Compared exactly: a progress of 0.3 gives an empty text, and stateText() then shows nothing
    // either.
    if (facts.progress != -1 && facts.progress != 0)
        return {};
    // The main panel's button says the same while it queues.
    ButtonRules::ButtonFacts queued;
    queued.state = EnumAIState::Sorting;
    queued.progress = facts.progress;
    queued.waitCount = facts.waitCount;
    queued.engineKind = facts.engineKind;
    queued.engineName = facts.engineName;
    // An empty lookup is replaced, so generateText() gets one it can call.
    return ButtonRules::generateText(queued, lang ? lang : LangLookup([](const QString &key) { return key; }));
}

QString stateText(const Facts &facts, const LangLookup &lang)
{
    switch (facts.state) {
    case EnumAIState::Sorting:
        return sortingText(facts, lang);
    case EnumAIState::Uploading:
        return text(lang, "ai_processing");
    // Also covers states in which nothing runs.
    default:
        return text(lang, "art_generating");
    }
}

bool showsProgressBar(const QString &engineKind)
{
    return engineKind == QLatin1String("stable_diffusion");
}

// Does not clamp: 1.5 gives "150.0%".
QString percentText(double progress)
{
    return QString::number(progress * 100, 'f', 1) + QLatin1Char('%');
}

bool offersCancel(EnumAIState state)
{
    return state == EnumAIState::Generating || state == EnumAIState::Sorting;
}

ButtonRules::ButtonLook buttonLook(EnumAIState state)
{
    switch (state) {
    case EnumAIState::Normal:
    case EnumAIState::PushImage:
        return ButtonRules::ButtonLook::active;
    case EnumAIState::Generating:
    case EnumAIState::Sorting:
        return ButtonRules::ButtonLook::progress;
    case EnumAIState::GetImage:
    case EnumAIState::Uploading:
        // Leaves the switch for the inactive look, which a value outside the enumerators gets too.
        break;
    }
    return ButtonRules::ButtonLook::inactive;
}

// Gives the plain word for a queued task; its place in the queue comes from sortingText().
QString generateText(EnumAIState state, const LangLookup &lang)
{
    switch (state) {
    case EnumAIState::Normal:
    case EnumAIState::PushImage:
        return text(lang, "generate");
    case EnumAIState::GetImage:
        return text(lang, "state_ai_get_image");
    case EnumAIState::Generating:
        return text(lang, "generating");
    case EnumAIState::Uploading:
        return text(lang, "ai_processing");
    case EnumAIState::Sorting:
        return text(lang, "sorting");
    }
    return {};
}

} // namespace AIToolViewRules
