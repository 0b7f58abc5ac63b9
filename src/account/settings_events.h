#pragma once

// The events of the settings screen's logic object.
struct SettingsInitEvent {};
struct SettingsRefreshEvent {};
// The quit button of the sign-out confirmation.
struct SignOutEvent {};
// The language row of development builds.
struct ChangeLangEvent {};
struct PSSettingEvent {};
// The test-window row of development builds.
struct TestEvent {};
struct HotkeyEvent {};
