#pragma once

#include "prompts/text_rich_builder.h"

#include <QWidget>

// One prompt line of a history row: the label ("正面" or "负面") on the faded accent, then the
// words, the search terms in red while a search is active. What does not fit ends in an ellipsis,
// cut at any character.
class HistoryPromptLine : public QWidget {
    Q_OBJECT
public:
    static const QColor matchColour;

    explicit HistoryPromptLine(QWidget *parent = nullptr);

    // `terms` empty: the text is shown plain.
    void setLine(const QString &label, const QString &text, const QStringList &terms);

    QString label() const { return m_label; }
    const QList<TextRichBuilder::Piece> &pieces() const { return m_pieces; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_label;
    QList<TextRichBuilder::Piece> m_pieces;
};
