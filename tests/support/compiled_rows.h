// What a compiler test reads back from a compiler's own file, and the
// loopback site that serves its sources.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "support/compiler_env.h"
#include "support/local_http_server.h"
#include "support/temp_dir.h"

namespace velra_test {

using Rows = std::vector<std::vector<std::string>>;

// Every row of a query on a read-only connection, as texts ("NULL" for NULL).
Rows queryRows(std::string const& path, std::string const& sql);
std::int64_t countRows(std::string const& path, std::string const& table);

// A query and the rows it must give.
struct QueryCase {
  const char* sql;
  Rows expected;
};
// Expects every case's rows from the file at path, each traced by its query.
template <std::size_t N>
void expectRows(std::string const& path, const QueryCase (&cases)[N]) {
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sql);
    EXPECT_EQ(queryRows(path, c.sql), c.expected);
  }
}

// A compiler's settings and scratch job, and a folder served on 127.0.0.1.
struct ServedSources {
  CompilerEnv env;
  TempDir site;
  LocalHttpServer server{site.path().string()};

  // Writes text gzip-compressed as the served file `name`; returns its address.
  std::string gzip(std::string const& name, std::string const& text);
  // Whether the scratch job holds a non-empty file other than those starting with dbPath.
  bool downloadsLeft(std::string const& dbPath) const;
  // Whether the scratch job holds a ".unpacked" file.
  bool unpackedLeft() const;
};

}  // namespace velra_test
