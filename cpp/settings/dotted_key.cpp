#include "settings/dotted_key.h"

#include <string_view>

namespace Settings::detail {
namespace {

// Calls visit with each component, in order, as splitDottedKey gives them,
// without building the list; stops when visit answers false.
template <typename Visit>
bool forEachComponent(std::string_view key, Visit&& visit) {
  std::size_t start = 0;
  while (start < key.size()) {
    std::size_t dot = key.find('.', start);
    if (dot == std::string_view::npos) dot = key.size();
    if (!visit(key.substr(start, dot - start))) return false;
    start = dot + 1;
  }
  return true;
}

}  // namespace

std::vector<std::string> splitDottedKey(std::string const& key) {
  std::vector<std::string> components;
  forEachComponent(key, [&](std::string_view component) {
    components.emplace_back(component);
    return true;
  });
  return components;
}

YAML::Node lookupForRead(YAML::Node const& root, std::string const& key) {
  // A handle on the live tree; only const lookups follow, which leave no
  // empty entry behind for a missing key and change nothing readers share.
  YAML::Node current;
  current.reset(root);
  std::string name;  // reused: short components need no allocation
  bool const found = forEachComponent(key, [&](std::string_view component) {
    if (!current.IsMap()) return false;
    name.assign(component);
    YAML::Node const& map = current;
    YAML::Node next = map[name];
    if (!next.IsDefined()) return false;
    current.reset(next);
    return true;
  });
  return found ? current : YAML::Node();
}

YAML::Node lookupForWrite(YAML::Node& root, std::string const& key) {
  if (!root.IsMap()) root = YAML::Node(YAML::NodeType::Map);
  YAML::Node current(root);
  for (auto const& component : splitDottedKey(key)) {
    // Assigning to a bound node replaces its value in place, so the parent
    // sees the new mapping; reset() only moves the handle.
    if (!current.IsMap()) current = YAML::Node(YAML::NodeType::Map);
    YAML::Node next = current[component];
    if (!next.IsDefined()) next = YAML::Node(YAML::NodeType::Map);
    current.reset(next);
  }
  return current;
}

}  // namespace Settings::detail
