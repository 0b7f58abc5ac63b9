/*
 * Builds callbacks that share ownership of the account and the log, so both live as long as the
 * dialog's sources do.
 */
#include "account/share_sources.h"

#include "net/account_manager.h"
#include "net/ali_log.h"

ShareDialog::Sources ShareSources::of(std::shared_ptr<AccountManager> account, std::shared_ptr<AliLog> log)
{
    ShareDialog::Sources sources;
    sources.invitationCode = [account]() -> QString {
        // Checked at each call, so a login made later is seen.
        if (!account || !account->data())
            return {};
        return account->data()->userInfo.code;
    };
    sources.reportCopy = [log](const QString &code) {
        if (log)
            log->Send(QString::fromLatin1(ShareDialog::copyEvent), code);
    };
    return sources;
}
