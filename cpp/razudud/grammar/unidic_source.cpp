/*
 * Defines the interface's destructor once, outside its header.
 */
#include "grammar/unidic_source.h"

namespace Grammar {

IUniDicSource::~IUniDicSource() = default;

}  // namespace Grammar
