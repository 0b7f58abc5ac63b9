#pragma once

#include <QWidget>

#include <functional>
#include <memory>

class I18N;

// What the main window shows in place of its pages while no engine exists: the logo, the empty
// state and the button that connects an engine.
class NoEngineView : public QWidget {
    Q_OBJECT
public:
    NoEngineView(std::shared_ptr<I18N> texts, std::function<void()> connect, QWidget *parent = nullptr);

    QWidget *connectButton() const { return m_connect; }

private:
    QWidget *m_connect;
};
