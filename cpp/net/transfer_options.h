// The options every libcurl transfer of the library carries besides its TLS
// trust: http and https only, for redirects too, at most 10 redirects, and
// no signals (the library runs on its callers' threads).
#pragma once

#include <curl/curl.h>

void applyStandardTransferOptions(CURL* handle);
