// The large demo account: every feature's part at once.
#include "large_account.h"

namespace olvex::standin {

void growAccount(Standin &standin, qint64 userId, const AccountSize &size)
{
    growConversations(standin, userId, size.conversations);
    growContacts(standin, userId, size.contacts);
    growCallHistory(standin, userId, size.calls);
    growVoicemails(standin, userId, size.voicemails);
}

} // namespace olvex::standin
