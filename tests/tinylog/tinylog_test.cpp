/*
 * Checks the logger through its macros: level masks, formatting only when needed, captured
 * messages, the file and console sinks, and logging from several threads. The level mask outlives
 * a test, so tests that depend on it set it themselves or use a Capture.
 */
#include "tinylog/tinylog.h"

#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace {

// Counts how often it is formatted: proves that a masked-off message is not.
struct Probe {
  // A pointer, so that copies of the probe made on the way to the formatter still count in the
  // test's own variable.
  int* formatted;
};

}  // namespace

// A specialization of an fmt template cannot stand inside the unnamed namespace, which is why that
// closes above and opens again below. It must also come before the first macro that formats a
// Probe.
template <>
struct fmt::formatter<Probe> : fmt::formatter<std::string_view> {
  auto format(Probe const& p, fmt::format_context& ctx) const {
    ++*p.formatted;
    return fmt::formatter<std::string_view>::format("probe", ctx);
  }
};

namespace {

TEST(Tinylog, EnableTurnsOnTheLevelAndEverythingAbove) {
  struct Case {
    tinylog::Level level;
    unsigned mask;
  };
  // Bit n of the mask stands for level n: debug clears the lowest of five bits, 0x1F to 0x1E, and
  // error leaves only the highest, 0x10.
  for (auto c : {Case{tinylog::trace, 0x1F}, Case{tinylog::debug, 0x1E}, Case{tinylog::info, 0x1C},
                 Case{tinylog::warning, 0x18}, Case{tinylog::error, 0x10}}) {
    tinylog::enable(c.level);
    EXPECT_EQ(tinylog::level_mask(), c.mask) << int(c.level);
  }
}

TEST(Tinylog, MaskedMessagesAreNeverFormatted) {
  tinylog::Capture cap(1u << tinylog::warning);
  int formatted = 0;
  VLOG_DEBUG("x {}\n", Probe{&formatted});
  VLOG_INFO("x {}\n", Probe{&formatted});
  EXPECT_EQ(formatted, 0);
  EXPECT_TRUE(cap.lines().empty());
  VLOG_WARN("x {}\n", Probe{&formatted});
  EXPECT_EQ(formatted, 1);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].level, tinylog::warning);
  EXPECT_EQ(cap.lines()[0].text, "x probe\n");
}

TEST(Tinylog, CaptureRestoresMaskAndSeparatesLevels) {
  // 0x18 lets warning and error through; the Capture must widen it for the trace and debug lines,
  // then put it back.
  tinylog::set_level_mask(0x18);
  {
    tinylog::Capture cap;
    VLOG_TRACE("t\n");
    VLOG_DEBUG("d {} {}\n", 1, "two");
    VLOG_ERROR("e\n");
    EXPECT_EQ(cap.texts(), (std::vector<std::string>{"t\n", "d 1 two\n", "e\n"}));
    EXPECT_EQ(cap.texts(tinylog::debug), (std::vector<std::string>{"d 1 two\n"}));
    EXPECT_TRUE(cap.contains("two"));
  }
  EXPECT_EQ(tinylog::level_mask(), 0x18u);
}

TEST(Tinylog, FileSinkWritesLinesAndShutdownIsIdempotent) {
  velra_test::TempDir dir;
  tinylog::Config cfg;
  cfg.output = tinylog::Output::File;
  cfg.filePath = dir.file("log.txt");
  tinylog::detail::init_checked(cfg, 200);
  tinylog::enable(tinylog::debug);
  VLOG_DEBUG("hello {}\n", "file");
  // The sink is expected to end this line itself, as the search for "no newline\n" shows.
  VLOG_INFO("no newline");
  tinylog::shutdown();
  tinylog::shutdown();
  VLOG_INFO("after shutdown\n");  // harmless, goes nowhere
  std::string text = velra_test::readFile(cfg.filePath);
  EXPECT_NE(text.find("[debug]"), std::string::npos);
  EXPECT_NE(text.find("hello file\n"), std::string::npos);
  EXPECT_NE(text.find("no newline\n"), std::string::npos);
  EXPECT_EQ(text.find("after shutdown"), std::string::npos);
}

TEST(Tinylog, UnopenableFileIsReportedAsException) {
  tinylog::Config cfg;
  cfg.output = tinylog::Output::File;
  cfg.filePath = "/nonexistent-dir-for-velra/log.txt";
  EXPECT_THROW(tinylog::detail::init_checked(cfg, 200), std::runtime_error);
  VLOG_WARN("still works on the console\n");
}

TEST(Tinylog, ConsoleSinkWritesToStderr) {
  tinylog::Config cfg;
  tinylog::detail::init_checked(cfg, 200);
  tinylog::enable(tinylog::info);
  testing::internal::CaptureStderr();
  VLOG_INFO("to the console {}\n", 7);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("to the console 7\n"), std::string::npos);
  EXPECT_NE(err.find("[info]"), std::string::npos);
}

TEST(Tinylog, ConcurrentLoggingKeepsEveryMessage) {
  tinylog::Capture cap;
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t] {
      for (int i = 0; i < 200; ++i) VLOG_TRACE("{} {}\n", t, i);
    });
  for (auto& th : threads) th.join();
  // 8 threads with 200 messages each make 1600 lines; a lost one would lower the count.
  EXPECT_EQ(cap.lines().size(), 8u * 200u);
}

}  // namespace
