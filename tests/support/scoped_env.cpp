/*
 * Changes an environment variable and puts the old state back on destruction.
 */
#include "support/scoped_env.h"

#include <cstdlib>

namespace velra_test {

ScopedEnv::ScopedEnv(std::string name, const char* value) : name_(std::move(name)) {
  // Copied, as setenv may invalidate the pointer; an empty saved_ means the variable was unset,
  // not blank.
  if (const char* old = std::getenv(name_.c_str())) saved_ = old;
  if (value) ::setenv(name_.c_str(), value, 1);
  else ::unsetenv(name_.c_str());
}

ScopedEnv::~ScopedEnv() {
  if (saved_) ::setenv(name_.c_str(), saved_->c_str(), 1);
  else ::unsetenv(name_.c_str());
}

}  // namespace velra_test
