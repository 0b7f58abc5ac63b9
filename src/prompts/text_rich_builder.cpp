#include "prompts/text_rich_builder.h"

#include <QRegularExpression>

QList<TextRichBuilder::Piece> TextRichBuilder::build(const QStringList &terms, const QString &text)
{
    QStringList alternatives;
    for (const QString &term : terms) {
        // An empty alternative matches the empty text at every position and never moves on.
        if (!term.isEmpty())
            alternatives.append(QRegularExpression::escape(term));
    }
    if (alternatives.isEmpty())
        return text.isEmpty() ? QList<Piece>{} : QList<Piece>{{text, false}};

    const QRegularExpression pattern(alternatives.join(QLatin1Char('|')));
    // Terms past the engine's pattern limit mark nothing. Matching with the refused pattern would
    // have Qt log a warning that holds the whole pattern, which can run to megabytes.
    if (!pattern.isValid())
        return text.isEmpty() ? QList<Piece>{} : QList<Piece>{{text, false}};
    QList<Piece> pieces;
    qsizetype start = 0;
    bool first = true;
    for (QRegularExpressionMatchIterator it = pattern.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        if (first && match.capturedStart() > leadBeforeFirstMatch) {
            start = match.capturedStart() - leadBeforeFirstMatch;
            // Never begin on the second half of a character outside the basic plane.
            if (text.at(start).isLowSurrogate())
                ++start;
        }
        first = false;
        if (match.capturedStart() > start)
            pieces.append({text.mid(start, match.capturedStart() - start), false});
        pieces.append({match.captured(0), true});
        start = match.capturedEnd();
    }
    if (start < text.size())
        pieces.append({text.mid(start), false});
    return pieces;
}
