// The searches keep their prepared statements in the corpus layer's cache.
#pragma once

#include "corpus/statement_cache.h"
