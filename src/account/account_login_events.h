#pragma once

// The events of the login screen's logic object.
struct AccountLoginInitEvent {};
struct AccountLoginRefreshEvent {};
// The login button or Enter in either field.
struct LoginAccountLoginEvent {};
// The one-tap login of development builds.
struct TestLoginEvent {};
// The eye at the end of the password field.
struct TogglePasswordObscureEvent {};
