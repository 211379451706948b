// setupTlsTrust: turns on peer and host verification for a libcurl handle and
// points it at the CA bundle of the first place that has one.
#pragma once

#include <string>

#include <curl/curl.h>

#include "velra_export.h"

// Order: $CURL_CA_BUNDLE, <resourcesDir>/ca-bundle.crt, the system bundles,
// then the developer bundles (unless $VELRA_TLS_NO_DEV_FALLBACK starts with
// "1"). Returns a description of the choice; verification is never turned off.
VELRA_API std::string setupTlsTrust(CURL* handle, std::string const& resourcesDir);
