/*
 * Wraps the C allocator for libxml2 and logs a failed malloc or realloc.
 */
#include "corpus/xml_helper.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tinylog/tinylog.h"

void xmlFreeFuncEx(void* block) { std::free(block); }

void* xmlMallocFuncEx(std::size_t size) {
  // Cleared so that perror cannot report an error left by an earlier call.
  errno = 0;
  if (void* block = std::malloc(size)) return block;
  std::perror("Malloc error: ");
  VLOG_DEBUG("Fatal: failed to allocate {0} bytes.\n", size);
  return nullptr;
}

void* xmlReallocFuncEx(void* block, std::size_t size) {
  if (void* resized = std::realloc(block, size)) return resized;
  VLOG_DEBUG("Fatal: failed to reallocate {0} bytes.\n", size);
  return nullptr;
}

// strdup allocates with malloc, so xmlFreeFuncEx can release the copy.
char* xmlStrdupFuncEx(const char* text) { return strdup(text); }
