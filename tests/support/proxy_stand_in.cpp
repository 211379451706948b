/*
 * Names a fake server in the proxy variables, in lower and upper case, for the object's lifetime.
 */
#include "support/proxy_stand_in.h"

namespace velra_test {

ProxyStandIn::ProxyStandIn() {
  std::string const url = proxy_.endpoint();
  // env_ is declared after proxy_, so the variables are restored before the server goes.
  for (char const* name : {"http_proxy", "HTTP_PROXY", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"})
    env_.push_back(std::make_unique<ScopedEnv>(name, url.c_str()));
  for (char const* name : {"no_proxy", "NO_PROXY"}) env_.push_back(std::make_unique<ScopedEnv>(name, nullptr));
}

}  // namespace velra_test
