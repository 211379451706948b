// The strokes of one kanji's KanjiVG SVG document held in memory: path data
// and type in stroke order, and the numbered groups that enclose each stroke.
#pragma once

#include <string>
#include <vector>

#include "velra_export.h"

namespace DictManagement {

struct KanjiVgStrokePath {
  std::string d;     // the path data
  std::string type;  // the stroke type, "type" or else "kvg:type"
};

struct KanjiVgStrokeGroup {
  std::string strokeId;  // the path id without "kvg:", as 04e00-s1
  std::string groups;    // ",0,1,": the enclosing numbered groups, outermost first
};

// Both readers parse without touching the network or the file system, never
// log or throw, and give an empty list for text that is not XML.

// One record per numbered stroke path (id ending "-s" and a number above 0),
// ascending by number; equal numbers keep document order.
VELRA_API std::vector<KanjiVgStrokePath> strokePathsFromKanjiVgSvg(const std::string& svg);

// One record per stroke path inside at least one numbered group, in document order.
VELRA_API std::vector<KanjiVgStrokeGroup> strokeGroupsFromKanjiVgSvg(const std::string& svg);

}  // namespace DictManagement
