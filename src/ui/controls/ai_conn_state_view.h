#pragma once

#include "model/ai_conn_state.h"

#include <QWidget>

#include <memory>

class I18N;
class QLabel;

// The connection indicator row: a green or red dot (or a small loading animation while
// connecting), a gap and the state's text.
class AIConnStateView : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb connectedColour = 0xFF00D40A;
    static constexpr QRgb disconnectedColour = 0xFFE03E4E;
    static constexpr QRgb connectingColour = 0xFFEAEAEA;

    // Without `texts` the state shows its text key.
    AIConnStateView(AIConnState state, std::shared_ptr<I18N> texts, QWidget *parent = nullptr);

    AIConnState state() const { return m_state; }
    void setState(AIConnState state);
    // Draws the state's text again from the language tables (after a language switch).
    void retranslate();
    QString text() const;
    // The indicator: a circle or the loading animation.
    QWidget *indicator() const { return m_indicator; }

private:
    void rebuild();

    AIConnState m_state;
    std::shared_ptr<I18N> m_texts;
    QWidget *m_indicator = nullptr;
    QLabel *m_text;
};
