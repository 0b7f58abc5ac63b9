#pragma once

#include "core/page_state.h"

// The entries of the settings screen's menu, in index order.
enum class MenuItemType { help, about_us, ps_setting, hotkey, check_version };

// The settings screen's state: only the view status and the main page's route settings.
class SettingsState : public StateBase<SettingsState> {};
