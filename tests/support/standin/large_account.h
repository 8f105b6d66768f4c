#pragma once

#include "standin.h"

namespace olvex::standin {

// A demo user with the data of a large office, for benchmarks. Each feature's routes file fills
// its own part with the same kind of records as its demo data.
struct AccountSize {
    int conversations = 0; // on the user's first messaging line
    int contacts = 0;
    int calls = 0;
    int voicemails = 0;
};

void growAccount(Standin &standin, qint64 userId, const AccountSize &size);

// The parts, one per routes file.
void growConversations(Standin &standin, qint64 userId, int count);
void growContacts(Standin &standin, qint64 userId, int count);
void growCallHistory(Standin &standin, qint64 userId, int count);
void growVoicemails(Standin &standin, qint64 userId, int count);

} // namespace olvex::standin
