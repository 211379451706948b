/*
 * Reads the EDICT file, converts the whole of it from EUC-JP to UTF-8 through iconv, and parses it
 * line by line into entries with a written form, a reading and tags. The first call of
 * edictEntries does this work and later calls share the same vector. A file that cannot be opened
 * or a missing converter ends in an empty list.
 */
#include "support/edict_words.h"

#include <errno.h>
#include <iconv.h>

#include <fstream>
#include <sstream>

#include "razudud/unicode/unicode_convert.h"

namespace velra_test {

namespace {

constexpr const char* kEdictPath = "/usr/share/edict/edict";

std::string eucJpToUtf8(std::string const& in) {
  iconv_t cd = iconv_open("UTF-8", "EUC-JP");
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string();
  std::string out(in.size() * 2 + 16, '\0');
  char* src = const_cast<char*>(in.data());
  std::size_t srcLeft = in.size();
  char* dst = out.data();
  std::size_t dstLeft = out.size();
  while (srcLeft > 0) {
    if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) != static_cast<std::size_t>(-1)) break;
    // The output is full: src and dst already stand past what was converted, so the buffer doubles
    // and dst is worked out again from the used count, since resize may move the storage.
    if (errno == E2BIG) {
      std::size_t used = out.size() - dstLeft;
      out.resize(out.size() * 2);
      dst = out.data() + used;
      dstLeft = out.size() - used;
    } else {
      ++src;  // skip a byte the decoder cannot read
      --srcLeft;
    }
  }
  out.resize(out.size() - dstLeft);
  iconv_close(cd);
  return out;
}

// "KANJI [KANA] /gloss/" or "KANA /gloss/".
bool parseLine(std::string const& line, EdictEntry& entry) {
  std::size_t space = line.find(' ');
  if (space == std::string::npos) return false;
  entry.written = UnicodeConvert::toUTF32(line.substr(0, space));
  // Holds for lines without brackets, where the headword is its own reading.
  entry.reading = entry.written;
  if (line.compare(space, 2, " [") == 0) {
    std::size_t close = line.find(']', space);
    if (close == std::string::npos) return false;
    entry.reading = UnicodeConvert::toUTF32(line.substr(space + 2, close - space - 2));
  }
  std::size_t gloss = line.find(" /", space);
  if (gloss != std::string::npos) {
    std::size_t at = gloss + 2;
    // Stops at the first character that opens no group: "/(n) (vs) study/" gives the tags "n,vs".
    while (at < line.size() && line[at] == '(') {
      std::size_t close = line.find(')', at);
      if (close == std::string::npos) break;
      if (!entry.tags.empty()) entry.tags += ',';
      entry.tags += line.substr(at + 1, close - at - 1);
      at = close + 1;
      while (at < line.size() && line[at] == ' ') ++at;
    }
  }
  return !entry.written.empty() && !entry.reading.empty();
}

std::vector<EdictEntry> load() {
  std::ifstream in(kEdictPath, std::ios::binary);
  if (!in) return {};
  std::stringstream raw;
  raw << in.rdbuf();
  std::istringstream text(eucJpToUtf8(raw.str()));
  std::vector<EdictEntry> entries;
  std::string line;
  std::getline(text, line);  // the header line
  while (std::getline(text, line)) {
    EdictEntry e;
    if (parseLine(line, e)) entries.push_back(std::move(e));
  }
  return entries;
}

}  // namespace

std::vector<EdictEntry> const& edictEntries() {
  static const std::vector<EdictEntry> entries = load();
  return entries;
}

}  // namespace velra_test
