#pragma once

#include "core/lang_img_key.h"
#include "ui/controls/ai_conn_state_view.h"

#include <QPixmap>
#include <QWidget>

#include <functional>
#include <memory>

class AIEngineItemEntity;
class I18N;
class QLabel;
struct TextStyle;

// A button drawn on one of the connection pictures, its text centred; a tap runs the action
// through the window's tap guard. While `busy` it shows the loading animation and takes no tap.
class PictureButton : public QWidget {
    Q_OBJECT
public:
    PictureButton(QPixmap background, QString text, QColor textColour, bool bold, std::function<void()> onTap,
                  QWidget *parent = nullptr);

    void setLook(QPixmap background, const QString &text, QColor textColour);
    void setBusy(bool busy);
    bool busy() const { return m_busy; }
    QString text() const { return m_text; }
    QColor textColour() const { return m_colour; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    QPixmap m_background;
    QString m_text;
    QColor m_colour;
    bool m_bold;
    std::function<void()> m_onTap;
    bool m_busy = false;
    QWidget *m_dots;
};

// One card of the engine grid: the kind's icon, the display name and, for a Stable Diffusion
// entry, the host and an edit icon; the connection indicator of the current engine. The current
// engine's card has a frame in the accent gradient, the others a frame of the card's own colour.
class EngineCard : public QWidget {
    Q_OBJECT
public:
    static constexpr QRgb cardColour = 0xFF414141;

    struct Actions {
        std::function<void()> choose;
        // None for a card without an edit icon (the cloud engine).
        std::function<void()> edit;
    };

    EngineCard(const AIEngineItemEntity &entry, const QString &name, std::shared_ptr<I18N> texts,
               std::optional<AIConnState> connection, Actions actions, QWidget *parent = nullptr);

    bool current() const { return m_current; }
    // The indicator; null on a card that is not the current engine.
    AIConnStateView *indicator() const { return m_indicator; }
    QWidget *editIcon() const { return m_edit; }
    QString nameText() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Names and addresses are cut with an ellipsis at any character (inside a word or address).
    void elide();

    bool m_current;
    std::function<void()> m_choose;
    QLabel *m_name;
    QLabel *m_host = nullptr;
    AIConnStateView *m_indicator = nullptr;
    QWidget *m_edit = nullptr;
};
