// Dotted keys ("anki.save.deck") over a YAML document: a read that never
// changes the document and a write that makes the path it needs.
#pragma once

#include <string>
#include <vector>

#include <yaml-cpp/yaml.h>

namespace Settings::detail {

// Components between dots; empty ones are kept, a trailing dot adds none.
std::vector<std::string> splitDottedKey(std::string const& key);

// The value at `key` in `root` itself, or an empty node (which reads as
// null) when nothing lies there. Makes only const lookups, so it is safe
// under a shared hold; the result is read-only and valid while it lasts.
YAML::Node lookupForRead(YAML::Node const& root, std::string const& key);

// The node at `key` in `root` itself, replacing every non-mapping on the way
// by an empty mapping and adding missing entries. An empty key gives `root`.
YAML::Node lookupForWrite(YAML::Node& root, std::string const& key);

}  // namespace Settings::detail
