// Sets an environment variable for a scope and restores what was there.
#pragma once

#include <optional>
#include <string>

namespace velra_test {

class ScopedEnv {
 public:
  // A null value unsets the variable for the scope.
  ScopedEnv(std::string name, const char* value);
  ~ScopedEnv();
  ScopedEnv(ScopedEnv const&) = delete;
  ScopedEnv& operator=(ScopedEnv const&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace velra_test
