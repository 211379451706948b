// Symbol export control: the library is built with hidden visibility, and
// only what carries VELRA_API is part of its binary interface.
#pragma once

#if defined(__GNUC__)
#define VELRA_API __attribute__((visibility("default")))
#else
#define VELRA_API
#endif
