#pragma once

// The events of the invitation screen's logic object.
struct InviteInitEvent {};
struct InviteRefreshEvent {};
// The confirm button.
struct CheckInvitationCodeEvent {};
