/*
 * Holds the process-wide hook pointer, null until something sets it.
 */
#include "platform/base/text_store.h"

void (*TextStoreCheck)(std::size_t size) = nullptr;
