// What a compiler test stands on: settings in its own folder, the proxies
// cleared so the loopback server is reached directly, a scratch job for the
// downloads, and dictionary sections written into the settings file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/scoped_env.h"
#include "support/settings_env.h"
#include "update/scratch.h"

namespace velra_test {

// Unsets the proxy variables for its scope.
class NoProxyEnv {
 public:
  NoProxyEnv();

 private:
  ScopedEnv http_{"http_proxy", nullptr}, https_{"https_proxy", nullptr},
      httpUpper_{"HTTP_PROXY", nullptr}, httpsUpper_{"HTTPS_PROXY", nullptr},
      all_{"ALL_PROXY", nullptr}, allLower_{"all_proxy", nullptr};
};

struct CompilerEnv {
  CompilerEnv();

  // Writes the section dictionaries.<name> into the settings file and
  // reloads the settings.
  void setDictionary(std::string const& name, std::vector<std::string> const& urls, bool enabled,
                     std::int64_t lastUpdate);
  // Removes the section and reloads.
  void removeDictionary(std::string const& name);

  NoProxyEnv noProxy;
  SettingsEnv settings;
  Scratch::Job job{"compile"};
};

}  // namespace velra_test
