// The fixed lists of CA bundle places that setupTlsTrust tries, and the same
// choice over lists of the caller's own, so tests can stand in other files.
#pragma once

#include <span>
#include <string>

#include <curl/curl.h>

struct TlsBundlePlaces {
  std::span<char const* const> system;
  std::span<char const* const> developer;
};

// The common Linux layouts, then the MSYS2 paths of a Windows machine.
TlsBundlePlaces const& defaultTlsBundlePlaces();

std::string setupTlsTrustFrom(CURL* handle, std::string const& resourcesDir,
                              TlsBundlePlaces const& places);
