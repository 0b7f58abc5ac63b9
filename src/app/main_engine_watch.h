#pragma once

#include "core/event_bus.h"
#include "engine/ai_engine_item_entity.h"

#include <QObject>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class AIEngineManager;
class QWidget;

// The main window's reading of the current engine: at its start, whenever its window gains the
// focus and when a tool window asks it to ("refresh_engine_connect"), it reads the engine list
// file again, so that an engine chosen in the engine list window is the one it uses next. Until
// the main window's frame and generation panel read it themselves, this is their seam: it keeps
// the entry and records it in the start-up trace ("mainEngine").
class MainEngineWatch : public QObject {
    Q_OBJECT
public:
    MainEngineWatch(std::shared_ptr<AIEngineManager> engines, QWidget *window);
    ~MainEngineWatch() override;

    const std::optional<AIEngineItemEntity> &current() const { return m_current; }

signals:
    void currentRead();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void read(const char *reason);

    std::shared_ptr<AIEngineManager> m_engines;
    QPointer<QWidget> m_window;
    std::optional<AIEngineItemEntity> m_current;
    Subscription m_calls;
};
