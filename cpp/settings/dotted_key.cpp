#include "settings/dotted_key.h"

#include <sstream>

namespace Settings::detail {

std::vector<std::string> splitDottedKey(std::string const& key) {
  std::vector<std::string> components;
  std::string component;
  std::istringstream in(key);
  while (std::getline(in, component, '.')) components.push_back(component);
  return components;
}

YAML::Node lookupForRead(YAML::Node const& root, std::string const& key) {
  YAML::Node current = YAML::Clone(root);
  for (auto const& component : splitDottedKey(key)) {
    if (!current.IsMap()) return YAML::Node();
    // A const lookup leaves no empty entry behind for a missing key.
    YAML::Node const& map = current;
    YAML::Node next = map[component];
    if (!next.IsDefined()) return YAML::Node();
    current.reset(next);
  }
  return current;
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
