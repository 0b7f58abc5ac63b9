#pragma once

#include "core/hot_key_enum.h"
#include "core/json.h"

#include <QString>

#include <functional>
#include <optional>

// The window-wide bus events. They are plain values; a subscriber selects them by type.
// Events whose fields are records of later layers (results, style items, prompt words) are declared
// next to those records.

// A call from another window, re-posted on this window's bus. The main window's id is 0.
struct OnMultiWindowEvent {
    int fromWindowId = 0;
    QString method;
    std::optional<Json> arguments;
};

struct OnHotkeyEvent {
    HotKeyEnum action = HotKeyEnum::text2pic;
};

struct CloseSubWindow {};
struct HotkeyGenerate {};
struct HotkeyAdvance {};
struct WindowResizedEvent {};

struct OnFocusEvent {
    bool isResume = false; // true: the window gained the focus
};

struct WindowOrFloatingExchangeEvent {};
struct ToolBarCloseAppEvent {};
struct ToolBarFloatingEvent {};
struct UpdateLang {};
struct UpdateUserInfo {};

// A usage event raised by the ad log reporter; the usage log sends it under its name.
struct AdLogEvents {
    QString event;
    QString text;
};
struct UserCheckVersionEvent {};
struct PsSelectionEvent {};
struct PsFocusEvent {};

struct MacPsFocusEvent {
    QString text;
};

struct InsertIntoPSEvent {};
struct TimerRefresh {};

struct AIConnectStateEvent {
    bool connected = false;
};

struct RefreshEngineListEvent {
    bool fromUser = false;
    std::function<void()> callback;
};

struct RefreshEvent {};
struct RefreshPanelEvent {};

struct ChangeIndexCurrentTabState {
    int index = 0;
};

struct MoreStyleDialog {};

struct MaskSizeEvent {
    double width = 0;
    double height = 0;
};

// The name keeps the spelling the prompt-history screens use for it.
struct SeacrhHistory {
    QString text;
};

struct HistoryPageChange {
    int page = 0;
};

struct PromptItemRefresh {};
struct GlobalNetworkStateEvent {};
