/*
 * Empties the shared region list, so offsets start again at 0x80.
 */
#include "platform/int21/address_space_testing.h"

#include "platform/int21/address_space_state.h"

void ResetAddressSpace() { OwnAddressSpace.regions.clear(); }
