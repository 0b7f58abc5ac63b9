#pragma once

#include "core/page_state.h"

#include <memory>
#include <optional>

class QWidget;
class WindowController;

// The art fusion window's page with what it takes from the window's registry: the generation
// cycle's collaborators, the window's store, Photoshop client, dialogs and picture loader.
QWidget *artMergeWindowPage(std::shared_ptr<WindowController> controller, const std::optional<RouteSettings> &route);
