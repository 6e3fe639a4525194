/*
 * Checks which addresses the policy lets the client fetch, by passing tables of addresses to
 * check_url_allowed with the loopback permission on or off. Acceptance is a result with a value,
 * refusal an error whose text names the address.
 */
#include "core/net/url_policy.h"

#include <gtest/gtest.h>

namespace sorvi::net {
namespace {

struct Case {
  const char* url;
  bool loopback_http_allowed;
};

TEST(UrlPolicy, HttpsAnywhereAndPlainHttpOnlyToLoopbackWhenAllowed) {
  const Case accepted[] = {
      {"https://models.example.org/a.onnx", false},
      {"https://127.0.0.1:8443/x", false},
      {"http://127.0.0.1:8080/x", true},
      {"http://127.3.4.5/x", true},
      {"http://localhost:9/x", true},
      {"http://[::1]:9/x", true},
  };
  for (const Case& c : accepted) {
    SCOPED_TRACE(c.url);
    EXPECT_TRUE(check_url_allowed(c.url, c.loopback_http_allowed).has_value());
  }
  const Case refused[] = {
      {"http://127.0.0.1:8080/x", false},
      {"http://models.example.org/a.onnx", true},
      {"http://10.0.0.1/x", true},
      {"http://128.0.0.1/x", true},
      {"ftp://127.0.0.1/x", true},
      {"file:///etc/passwd", true},
      {"not an address", true},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.url);
    EXPECT_FALSE(check_url_allowed(c.url, c.loopback_http_allowed).has_value());
  }
  EXPECT_EQ(check_url_allowed("http://example.org/", false).error().plain_text(),
            "refusing http://example.org/: only HTTPS addresses may be fetched");
}

}  // namespace
}  // namespace sorvi::net
