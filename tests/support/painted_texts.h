#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// The texts a widget shows, as it paints them: the widget and its children are painted onto a
// device that keeps every run of text drawn and draws nothing. A child that is hidden, or lies
// outside what its parents show, paints nothing, so its texts are not there; a text painted by
// hand (a tab, a tile) is, as much as a label's, and one fading in is, whatever its opacity.
class PaintedTexts {
public:
    explicit PaintedTexts(QWidget *widget);

    // The runs of text in paint order; one line of mixed scripts may come as several runs.
    const QStringList &runs() const { return m_runs; }
    // Whether `text` shows: its characters in a row, whatever spaces and line breaks a label put
    // between them (a wrapped line ends a run).
    bool shows(const QString &text) const;
    // All the runs, for a failure's message.
    QString describe() const;

private:
    QStringList m_runs;
    QString m_joined;
};
