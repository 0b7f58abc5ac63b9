#pragma once

#include <QObject>

// Whether an input holds the keyboard focus, shared between the input that reports it and the
// logic that acts when the user leaves the input.
class FocusNode : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    bool hasFocus() const { return m_focused; }
    // Announces only a change.
    void setFocused(bool focused);

signals:
    void focusChanged(bool focused);

private:
    bool m_focused = false;
};
