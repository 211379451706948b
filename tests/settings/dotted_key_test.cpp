/*
 * Checks how dotted setting keys are split and then followed through a YAML tree. Reading steps
 * through mappings only and gives null for a path that leads nowhere, without changing the tree.
 * Writing creates the mappings it needs and replaces values that stand in the way.
 */
#include "settings/dotted_key.h"

#include <gtest/gtest.h>

namespace {

using namespace Settings::detail;

TEST(DottedKey, Splitting) {
  struct Case {
    std::string key;
    std::vector<std::string> parts;
  };
  // A dot ends a part, so a final dot adds no empty part, while a leading or doubled dot does: "."
  // gives one empty part and "" gives none.
  std::vector<Case> const cases = {
      {"", {}},
      {"a", {"a"}},
      {"a.b.c", {"a", "b", "c"}},
      {"a..b", {"a", "", "b"}},
      {"a.", {"a"}},
      {".a", {"", "a"}},
      {".", {""}},
  };
  for (auto const& c : cases) EXPECT_EQ(splitDottedKey(c.key), c.parts) << c.key;
}

TEST(DottedKey, ReadWalksOnlyMappings) {
  YAML::Node root = YAML::Load("a: {b: 1, list: [x, y]}\ns: text\n");
  EXPECT_EQ(lookupForRead(root, "a.b").as<int>(), 1);
  EXPECT_TRUE(lookupForRead(root, "a.list").IsSequence());
  // A list is not indexed by number, so this path ends in null like an unknown key.
  EXPECT_TRUE(lookupForRead(root, "a.list.0").IsNull());
  EXPECT_TRUE(lookupForRead(root, "s.x").IsNull());
  EXPECT_TRUE(lookupForRead(root, "missing.key").IsNull());
  EXPECT_TRUE(lookupForRead(root, "").IsMap());
  EXPECT_TRUE(lookupForRead(YAML::Node(), "a").IsNull());
  // The read left no entries behind.
  YAML::Emitter out;
  out << root;
  EXPECT_EQ(std::string(out.c_str()).find("missing"), std::string::npos);
}

TEST(DottedKey, WriteReplacesWhatIsInTheWay) {
  YAML::Node root = YAML::Load("s: text\nlist: [1]\nkeep: 1\n");
  lookupForWrite(root, "s.inner") = "v";
  lookupForWrite(root, "list.x") = "w";
  lookupForWrite(root, "new.deep.key") = "z";
  EXPECT_EQ(root["s"]["inner"].as<std::string>(), "v");
  EXPECT_EQ(root["list"]["x"].as<std::string>(), "w");
  EXPECT_EQ(root["new"]["deep"]["key"].as<std::string>(), "z");
  EXPECT_EQ(root["keep"].as<int>(), 1);
  std::vector<std::string> order;
  for (auto const& e : root) order.push_back(e.first.as<std::string>());
  // Replaced entries keep their place in the document; a new key goes to the end.
  EXPECT_EQ(order, (std::vector<std::string>{"s", "list", "keep", "new"}));

  // Writing also works on a null root, which becomes a mapping.
  YAML::Node empty;
  lookupForWrite(empty, "a.b") = "1";
  EXPECT_EQ(empty["a"]["b"].as<int>(), 1);
}

}  // namespace
