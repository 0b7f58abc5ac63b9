#include "model/prompt_util.h"

#include <QDateTime>
#include <QRegularExpression>

#include <algorithm>

namespace {

// The number of comma-separated pieces of a text; the empty text is one piece.
qsizetype pieceCount(const QString &text)
{
    return text.count(QLatin1Char(',')) + 1;
}

// Keeps `result` in the order of the words' positions in the text: the word goes where its
// position falls among the positions placed so far.
void placeAt(QList<qsizetype> &positions, QList<PromptWordListItem> &result, qsizetype position,
             const PromptWordListItem &word)
{
    positions.append(position);
    std::sort(positions.begin(), positions.end());
    result.insert(positions.indexOf(position), word);
}

// Whether the comma key `key` stands in `s` as whole pieces rather than inside a longer piece.
bool standsAsWholePieces(const QString &s, const QString &key)
{
    const QString comma = QStringLiteral(",");
    if (s == key || s.startsWith(key + comma) || s.contains(comma + key + comma))
        return true;
    const qsizetype last = s.indexOf(comma + key);
    return last >= 0 && last == s.size() - key.size() - 1;
}

} // namespace

QString PromptUtil::checkPromptStr(const QString &text)
{
    QString s = text;
    s.replace(QChar(0xFF0C), QLatin1Char(','));
    s.remove(QLatin1Char('\n'));
    const QString two = QStringLiteral("  ");
    while (s.contains(two))
        s.replace(two, QStringLiteral(" "));
    return s;
}

QString PromptUtil::promptArrToStr(const QList<PromptWordListItem> &words)
{
    QStringList keys;
    keys.reserve(words.size());
    for (const PromptWordListItem &word : words)
        keys.append(word.key);
    return keys.join(QLatin1Char(','));
}

QList<PromptWordListItem> PromptUtil::promptStrToArr(const QString &text, const QList<PromptWordListItem> &current)
{
    const QString s = checkPromptStr(text);
    QString working = s;
    QList<PromptWordListItem> copies = current;
    QList<PromptWordListItem> result;
    QList<qsizetype> positions;

    // Comma keys first: each recognised one is cut out of the text, leaving an empty piece in its
    // place so the positions of the remaining pieces do not shift.
    for (const PromptWordListItem &word : current) {
        const QString &key = word.key;
        if (!key.contains(QLatin1Char(',')) || !standsAsWholePieces(s, key))
            continue;
        const qsizetype at = working.indexOf(key);
        if (at < 0)
            continue;
        const qsizetype position = at == 0 ? 0 : pieceCount(working.left(at - 1));
        const auto copy = std::find_if(copies.begin(), copies.end(),
                                       [&](const PromptWordListItem &c) { return c.id == word.id; });
        if (copy != copies.end())
            copies.erase(copy);
        working = working.left(at) + working.mid(at + key.size());
        placeAt(positions, result, position, word);
    }

    const QStringList pieces = working.split(QLatin1Char(','));
    qint64 created = 0;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QString &piece = pieces.at(i);
        if (piece.isEmpty() || piece == QLatin1String(" "))
            continue;
        const auto copy = std::find_if(copies.begin(), copies.end(),
                                       [&](const PromptWordListItem &c) { return c.key == piece; });
        PromptWordListItem word;
        if (copy != copies.end()) {
            word = *copy;
            copies.erase(copy);
        } else {
            word.id = QDateTime::currentMSecsSinceEpoch() + created;
            word.key = piece;
            ++created;
        }
        placeAt(positions, result, i, word);
    }
    return result;
}

bool PromptUtil::containsBoy(const QList<PromptWordListItem> &words, const QString &term)
{
    return std::any_of(words.begin(), words.end(),
                       [&](const PromptWordListItem &word) { return word.key.contains(term); });
}

bool PromptUtil::containsName(const HistoryListItem &entry, const QString &query)
{
    return entry.name.contains(query);
}

QStringList PromptUtil::searchTerms(const QString &query)
{
    // An empty term would be found in every word: "cat," would list the whole history and the
    // highlighter would match nothing forever.
    static const QRegularExpression commas(QStringLiteral("[,\uFF0C]+"));
    return query.split(commas, Qt::SkipEmptyParts);
}

QList<HistoryListItem> PromptUtil::filterHistoryList(const QList<HistoryListItem> &entries, const QString &query)
{
    const QStringList terms = searchTerms(query);
    QList<HistoryListItem> matches;
    for (const HistoryListItem &entry : entries) {
        const bool byWord = std::any_of(terms.begin(), terms.end(), [&](const QString &term) {
            return containsBoy(entry.promptArr, term) || containsBoy(entry.negativePromptArr, term);
        });
        if (byWord || containsName(entry, query))
            matches.append(entry);
    }
    return matches;
}
