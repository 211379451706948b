#include "razudud/surface_set.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

#include "razudud/unicode/unicode_convert.h"
#include "support/edict_text.h"

namespace {

using Tokenizer::SurfaceSet;

TEST(SurfaceSet, AnswersMembersOnlyWholeAndOnce) {
  SurfaceSet set;
  set.assign({U"日本", U"日本語", U"日本", U"", U"は", U"タバコ"});
  EXPECT_EQ(set.size(), 4u);  // the duplicate and the empty form are dropped
  struct Case {
    std::u32string text;
    bool member;
  };
  const Case cases[] = {
      {U"日本", true},  {U"日本語", true}, {U"は", true},   {U"タバコ", true},
      {U"日", false},   {U"本", false},    {U"日本語学", false}, {U"", false},
      {U"ば", false},   {U"たばこ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(set.contains(c.text), c.member) << UnicodeConvert::detail::utf32ToUtf8(c.text);
}

TEST(SurfaceSet, EmptyAndReassigned) {
  SurfaceSet set;
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(set.contains(U"日本"));
  set.assign({U"猫"});
  EXPECT_TRUE(set.contains(U"猫"));
  set.assign({U"犬"});  // a new build forgets the old forms
  EXPECT_FALSE(set.contains(U"猫"));
  EXPECT_TRUE(set.contains(U"犬"));
  set.assign({});
  EXPECT_TRUE(set.empty());
  EXPECT_FALSE(set.contains(U"犬"));
}

// The first field of each EDICT line and its reading in brackets: some
// 400,000 real surface forms with all their shared prefixes.
std::vector<std::u32string> edictForms() {
  std::vector<std::u32string> forms;
  const std::string text = velra_test::edictUtf8();
  std::size_t at = text.find('\n');  // the first line is the header
  while (at != std::string::npos && at + 1 < text.size()) {
    const std::size_t end = text.find('\n', at + 1);
    const std::string line = text.substr(at + 1, end == std::string::npos ? std::string::npos : end - at - 1);
    at = end;
    const std::size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    forms.push_back(UnicodeConvert::detail::utf8ToUtf32(line.substr(0, space)));
    const std::size_t open = line.find('[', space), close = line.find(']', space);
    if (open != std::string::npos && close != std::string::npos && close > open)
      forms.push_back(UnicodeConvert::detail::utf8ToUtf32(line.substr(open + 1, close - open - 1)));
  }
  return forms;
}

// Against the standard set on real forms: the same members, and for every
// form its one-shorter prefix and one-longer extension answered alike.
TEST(SurfaceSet, RealEdictFormsAgreeWithTheStandardSet) {
  const std::vector<std::u32string> forms = edictForms();
  if (forms.size() < 100000) GTEST_SKIP() << "Debian's edict (with iconv) is not installed";
  SurfaceSet set;
  set.assign(forms);
  std::unordered_set<std::u32string> standard;
  for (const std::u32string& form : forms)
    if (!form.empty()) standard.insert(form);
  ASSERT_EQ(set.size(), standard.size());
  std::size_t disagreements = 0;
  for (const std::u32string& form : forms) {
    if (form.empty()) continue;
    const std::u32string probes[] = {form, form.substr(0, form.size() - 1), form + U"の"};
    for (const std::u32string& probe : probes)
      if (set.contains(probe) != (standard.count(probe) != 0)) ++disagreements;
  }
  EXPECT_EQ(disagreements, 0u);
}

}  // namespace
