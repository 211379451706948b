/*
 * Exercises the replacement allocation functions for libxml2: first their failure paths, with the
 * messages they produce, then a real parse with them installed through xmlMemSetup.
 */
#include "corpus/xml_helper.h"

#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "support/hostile_xml.h"
#include "tinylog/tinylog.h"

// A refused allocation must come back as null under the sanitizers too.
extern "C" __attribute__((visibility("default"), used)) const char* __asan_default_options() {
  return "allocator_may_return_null=1";
}

namespace {

// Half the address range is more than an allocator can grant, which forces the failure without
// using up memory.
constexpr std::size_t kImpossible = SIZE_MAX / 2;

TEST(XmlAllocationFunctions, FailedAllocationIsReportedAndNull) {
  tinylog::Capture capture;
  // Starts as a non-null value, so the null check below proves that the call returned null.
  void* block = reinterpret_cast<void*>(1);
  const std::string errors = velra_test::stderrOf([&] { block = xmlMallocFuncEx(kImpossible); });
  EXPECT_EQ(block, nullptr);
  // The sanitizers may say their own line first.
  EXPECT_NE(errors.find("Malloc error: "), std::string::npos) << errors;
  EXPECT_TRUE(capture.contains("Fatal: failed to allocate " + std::to_string(kImpossible) + " bytes.\n"));
}

TEST(XmlAllocationFunctions, FailedReallocationKeepsTheOldBlock) {
  tinylog::Capture capture;
  char* block = static_cast<char*>(xmlMallocFuncEx(16));
  ASSERT_NE(block, nullptr);
  std::memcpy(block, "kept", 5);
  EXPECT_EQ(xmlReallocFuncEx(block, kImpossible), nullptr);
  EXPECT_STREQ(block, "kept");
  EXPECT_TRUE(capture.contains("Fatal: failed to reallocate " + std::to_string(kImpossible) + " bytes.\n"));
  // The old block still belongs to the test after the failed call, so it can be grown again; from
  // here on grown replaces it.
  char* grown = static_cast<char*>(xmlReallocFuncEx(block, 4096));
  ASSERT_NE(grown, nullptr);
  EXPECT_STREQ(grown, "kept");
  xmlFreeFuncEx(grown);
}

TEST(XmlAllocationFunctions, LibxmlParsesWithThemInstalled) {
  // Zero means the hooks were accepted; after that, xmlFree below ends in xmlFreeFuncEx.
  ASSERT_EQ(xmlMemSetup(xmlFreeFuncEx, xmlMallocFuncEx, xmlReallocFuncEx, xmlStrdupFuncEx), 0);
  const std::string text = "<r a=\"1\"><x>text</x></r>";
  xmlDoc* doc = xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, 0);
  ASSERT_NE(doc, nullptr);
  xmlChar* copy = xmlStrdup(BAD_CAST "copy");
  EXPECT_STREQ(reinterpret_cast<char*>(copy), "copy");
  xmlFree(copy);
  xmlFreeDoc(doc);
}

}  // namespace
