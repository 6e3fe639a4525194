/*
 * Feeds literal strings to the two permission predicates, one for plugin command keys and one for
 * addresses the opener may open. Accepted and refused inputs sit side by side, and a failing check
 * prints the string that caused it.
 */
#include "config/permissions.h"

#include <gtest/gtest.h>

namespace sorvi::config {
namespace {

TEST(Permissions, ThePageMayCallOnlyTheGrantedPluginCommands) {
  const char* allowed[] = {
      "plugin:dialog|message",
      "plugin:dialog|confirm",
      "plugin:opener|open_url",
      "plugin:opener|open_path",
      "plugin:updater|check",
      "plugin:updater|install",
      "plugin:updater|download_and_install",
      "plugin:process|restart",
      "plugin:process|exit",
      "plugin:event|listen",
      "plugin:resources|close",
  };
  // The near misses show that a key is compared whole, with no trimming or case folding:
  // "plugin:dialog|confirm " fails on its last space.
  const char* refused[] = {
      "plugin:window|close",   "plugin:fs|write_file", "plugin:fs|remove",
      "plugin:shell|execute",  "plugin:dialog|",       "plugin:dialog|confirm ",
      "plugin:Dialog|confirm", "dialog|confirm",       "",
  };
  for (const char* key : allowed) EXPECT_TRUE(plugin_command_allowed("main", key)) << key;
  for (const char* key : refused) EXPECT_FALSE(plugin_command_allowed("main", key)) << key;
  // The same key passes for "main", so a grant depends on the caller too.
  EXPECT_FALSE(plugin_command_allowed("other", "plugin:dialog|confirm"));
  EXPECT_EQ(plugin_command_key("opener", "open_path"), "plugin:opener|open_path");
}

TEST(Permissions, TheOpenerAdmitsWebMailAndPhoneAddressesOnly) {
  for (const char* url :
       {"https://example.org/x", "http://example.org", "mailto:a@b.c", "tel:+358"}) {
    EXPECT_TRUE(opener_allows_url(url)) << url;
  }
  for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "ftp://x", "HTTPS//x",
                          "/usr/bin/xterm", "", "httpx://a"}) {
    EXPECT_FALSE(opener_allows_url(url)) << url;
  }
}

}  // namespace
}  // namespace sorvi::config
