#pragma once
// The list keys as a plan that landed whole leaves them, worked out from
// the lists it was made from and its steps rather than read again, so that
// an OK costs no second reading: the starting point of the model's next
// edits. Only the keys' names and values are known (no open handles).
#include "plugins/unitListKeys.h"
#include "plugins/unitRegistryPlan.h"

TListKeys ListKeysAfter(const TRegistryPlan& Plan);
