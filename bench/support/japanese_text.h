// Real Japanese text for the tokenizer and lemmatizer benchmarks: the lines of
// the Japanese manual pages that Debian packages install (roff requests and
// font escapes dropped, lines with kana or kanji kept), or, where none is
// installed, the expression headwords of Debian's edict.
#pragma once

#include <archive.h>
#include <archive_entry.h>
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "razudud/unicode/unicode_convert.h"

namespace velra_bench {

inline constexpr char kJapaneseManPages[] = "/usr/share/man/ja";
inline constexpr char kEdictPath[] = "/usr/share/edict/edict";

struct JapaneseText {
  std::vector<std::string> lines;
  std::string source;  // which text was used
  std::size_t bytes() const {
    std::size_t n = 0;
    for (const auto& line : lines) n += line.size();
    return n;
  }
};

namespace detail {

// The whole of one gzip file.
inline std::string gunzip(const std::string& path) {
  // The deleter frees the reader on each return path, the early ones included.
  std::unique_ptr<archive, int (*)(archive*)> a(archive_read_new(), archive_read_free);
  archive_read_support_filter_all(a.get());
  // The raw format presents the unpacked stream as a single entry, so its header must be read once
  // before any data.
  archive_read_support_format_raw(a.get());
  std::string text;
  // A file that cannot be opened gives an empty string, which adds no lines in japaneseText().
  if (archive_read_open_filename(a.get(), path.c_str(), 65536) != ARCHIVE_OK) return text;
  archive_entry* entry = nullptr;
  if (archive_read_next_header(a.get(), &entry) != ARCHIVE_OK) return text;
  char buffer[65536];
  // Signed, because a read error is negative: it ends the loop like the end of data does, and the
  // text read so far is kept.
  la_ssize_t got;
  while ((got = archive_read_data(a.get(), buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(got));
  return text;
}

// One character in the kana block, the main kanji block or Extension A is enough. Punctuation such
// as 。 (U+3002) lies outside these ranges and does not count.
inline bool holdsJapanese(const std::string& line) {
  for (char32_t c : UnicodeConvert::detail::utf8ToUtf32(line))
    if ((c >= 0x3040 && c <= 0x30FF) || (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF))
      return true;
  return false;
}

// A roff line without its request name and font escapes (\fB, \fI, \fR,
// \fP, \f(XX, \f[...]).
inline std::string plainRoff(std::string line) {
  // ".SH 名前" becomes "名前"; a request without arguments, such as ".PP", becomes an empty line.
  if (!line.empty() && (line[0] == '.' || line[0] == '\'')) {
    const std::size_t space = line.find(' ');
    line = space == std::string::npos ? std::string() : line.substr(space + 1);
  }
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    // Each branch leaves i on the last character of the escape, and the loop's ++i steps past it:
    // for \fB, i += 2 lands on the B. An unclosed \f[ drops the rest of the line.
    if (line[i] == '\\' && i + 1 < line.size() && line[i + 1] == 'f') {
      if (i + 2 < line.size() && line[i + 2] == '(') i += 4;
      else if (i + 2 < line.size() && line[i + 2] == '[') i = std::min(line.find(']', i), line.size() - 1);
      else i += 2;
      continue;
    }
    out += line[i];
  }
  return out;
}

inline std::string eucJpToUtf8(const std::string& text) {
  iconv_t cd = iconv_open("UTF-8", "EUC-JP");
  if (cd == reinterpret_cast<iconv_t>(-1)) return {};
  // Large enough for a single call: a two-byte EUC-JP character takes three bytes in UTF-8, and
  // ASCII stays at one.
  std::string out(text.size() * 2 + 16, '\0');
  char* in = const_cast<char*>(text.data());
  std::size_t inLeft = text.size(), outLeft = out.size();
  char* o = out.data();
  const std::size_t rc = iconv(cd, &in, &inLeft, &o, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return {};
  // iconv lowered outLeft by the bytes it wrote, so this cuts off the unused tail.
  out.resize(out.size() - outLeft);
  return out;
}

}  // namespace detail

inline JapaneseText japaneseText() {
  JapaneseText text;
  std::error_code ec;
  std::vector<std::filesystem::path> pages;
  // A missing folder sets ec instead of throwing, and the loop is skipped.
  for (auto it = std::filesystem::recursive_directory_iterator(kJapaneseManPages, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec))
    if (it->is_regular_file() && it->path().extension() == ".gz") pages.push_back(it->path());
  // Directory order is unspecified; sorting keeps the order of the lines the same between runs.
  std::sort(pages.begin(), pages.end());
  for (const auto& page : pages) {
    const std::string body = detail::gunzip(page.string());
    std::size_t at = 0;
    while (at < body.size()) {
      std::size_t end = body.find('\n', at);
      if (end == std::string::npos) end = body.size();
      std::string line = detail::plainRoff(body.substr(at, end - at));
      if (detail::holdsJapanese(line)) text.lines.push_back(std::move(line));
      at = end + 1;
    }
  }
  // The fallback depends on lines kept, not on pages found.
  if (!text.lines.empty()) {
    text.source = "Japanese manual pages (" + std::to_string(pages.size()) + " pages)";
    return text;
  }
  std::ifstream edict(kEdictPath, std::ios::binary);
  std::string line;
  while (std::getline(edict, line)) {
    // Matching before conversion works because the bytes of EUC-JP's multibyte characters all have
    // the high bit set, so ASCII never matches inside one.
    if (line.find("(exp)") == std::string::npos) continue;
    std::string utf8 = detail::eucJpToUtf8(line.substr(0, line.find(' ')));
    if (!utf8.empty()) text.lines.push_back(std::move(utf8));
  }
  text.source = "edict expression headwords";
  return text;
}

}  // namespace velra_bench
