#pragma once

#include <QObject>
#include <QString>

// A text that a caller owns and controls share: the control shows it and sets it, the caller
// reads it and may set it from code. Every change (and only a change) is announced.
class TextController : public QObject {
    Q_OBJECT
public:
    explicit TextController(QString text = {}, QObject *parent = nullptr);

    QString text() const { return m_text; }
    void setText(const QString &text);

signals:
    void changed(const QString &text);

private:
    QString m_text;
};
