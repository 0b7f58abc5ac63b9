#pragma once

#include "ui/dialogs/share_dialog.h"

#include <memory>

class AccountManager;
class AliLog;

// Where the share dialog of the settings menu reads and reports: the invitation code of the
// account's login data (empty without one), and a copy told to the usage log as the event
// ShareDialog::copyEvent with the code.
class ShareSources {
public:
    static ShareDialog::Sources of(std::shared_ptr<AccountManager> account, std::shared_ptr<AliLog> log);
};
