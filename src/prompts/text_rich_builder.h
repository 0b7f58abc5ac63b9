#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// A prompt line with the search terms marked: plain pieces and matched pieces in the order of the
// text. A text whose first match lies far in starts shortly before it, so the match is in view.
class TextRichBuilder {
public:
    // How much of the text before the first match is kept.
    static constexpr int leadBeforeFirstMatch = 50;

    struct Piece {
        QString text;
        bool matched = false;
        bool operator==(const Piece &) const = default;
    };

    // `terms` are plain texts (no pattern characters); empty terms are ignored. At one position
    // the earliest term in `terms` wins; matches do not overlap.
    static QList<Piece> build(const QStringList &terms, const QString &text);
};
