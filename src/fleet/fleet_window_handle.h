#pragma once

#include "core/window_links.h"

#include <memory>

class WindowController;

// What page logic holds of its window: focus, close and minimise without waiting for the host's answer;
// a failure goes to the window's error handler.
class FleetWindowHandle : public IWindowHandle {
public:
    explicit FleetWindowHandle(std::shared_ptr<WindowController> controller);

    int windowId() const override;
    void focus() override;
    void close() override;
    void minimize() override;

    const std::shared_ptr<WindowController> &controller() const { return m_controller; }

private:
    std::shared_ptr<WindowController> m_controller;
};
