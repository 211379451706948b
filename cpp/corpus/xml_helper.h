// The allocation functions the full update installs into libxml2 with
// xmlMemSetup, so that an allocation failure inside libxml2 is logged.
#pragma once

#include <cstddef>

void xmlFreeFuncEx(void* block);
// Null on failure, after "Malloc error: " on standard error and a debug line.
void* xmlMallocFuncEx(std::size_t size);
// Null on failure; the block passed in then stays valid and the caller's.
void* xmlReallocFuncEx(void* block, std::size_t size);
char* xmlStrdupFuncEx(const char* text);
