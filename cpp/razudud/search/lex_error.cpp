#include "search/lex_error.h"

// Defined here so the class's type information lives in the library once and
// a host catches the same type that the library throws.
LexError::~LexError() = default;

const char* LexError::what() const noexcept { return message.c_str(); }
