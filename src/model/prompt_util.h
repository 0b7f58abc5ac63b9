#pragma once

#include "model/history_list_item.h"
#include "model/prompt_word_list_item.h"

#include <QList>
#include <QString>

// Converts a prompt between the edit box's text (words separated by commas) and the list of word
// chips, and searches the prompt history. Converting from text keeps the id, level and name of
// the words that were already in the list, so editing the text keeps the weights set on chips.
// A word's key may itself hold commas (a library phrase); such keys count as one word.
class PromptUtil {
public:
    // Full-width commas become ",", line feeds go, runs of blanks shrink to one. Nothing is
    // trimmed.
    static QString checkPromptStr(const QString &text);

    // The keys joined with "," (no blank).
    static QString promptArrToStr(const QList<PromptWordListItem> &words);

    // The words of `text`, reusing the items of `current` (the list before the edit).
    static QList<PromptWordListItem> promptStrToArr(const QString &text, const QList<PromptWordListItem> &current);

    // The terms of a history search: the query cut at runs of commas and full-width commas,
    // without empty terms. Each term is plain text, never a pattern.
    static QStringList searchTerms(const QString &query);

    // The entries matching a search: any term in a word of either list, or the whole query in
    // the entry's name (so an empty query matches every entry).
    static QList<HistoryListItem> filterHistoryList(const QList<HistoryListItem> &entries, const QString &query);

    // Whether some word's key contains `term` (case-sensitive).
    static bool containsBoy(const QList<PromptWordListItem> &words, const QString &term);

    static bool containsName(const HistoryListItem &entry, const QString &query);
};
