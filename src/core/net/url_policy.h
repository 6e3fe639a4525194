#pragma once
// Which addresses the HTTP client may fetch: HTTPS anywhere; plain HTTP only to this
// machine's loopback addresses (127.0.0.0/8, localhost, ::1) and only when the caller
// allows it, which tests do for their local servers. The same rule holds for every
// address a redirect leads to, so a redirect can never leave HTTPS.
//
// Pure functions; safe from any thread.

#include <string_view>

#include "base/app_error.h"

namespace sorvi::net {

// Succeeds when the address may be fetched; otherwise says why not.
Status check_url_allowed(std::string_view url, bool allow_loopback_http);

}  // namespace sorvi::net
