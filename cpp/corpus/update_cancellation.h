// The full update's own acts on the cancellation flags; nothing else writes
// them. cancelUpdate and isUpdateCancelled are in dicts/dict_mgmt.h.
#pragma once

namespace DictManagement {

// A full update starts: the previous run's cancelled state ends.
void clearUpdateCancelled();

// A checkpoint between dictionaries: a pending request becomes the cancelled
// state and is consumed. True when there was one.
bool takeUpdateCancelRequest();

}  // namespace DictManagement
