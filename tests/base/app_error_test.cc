/*
 * Checks how an AppError keeps its own message, its chain of causes and its code apart, and how
 * added context builds on them. Plain text is the outermost message, while full text joins the
 * whole chain with \": \".
 */
#include "base/app_error.h"

#include <cerrno>

#include <gtest/gtest.h>

namespace sorvi {
namespace {

TEST(AppError, MessageAloneHasEqualPlainAndFullText) {
  const AppError error("db path has no parent");
  EXPECT_EQ(error.plain_text(), "db path has no parent");
  EXPECT_EQ(error.full_text(), "db path has no parent");
  EXPECT_TRUE(error.causes().empty());
}

TEST(AppError, ContextOverATwoEntryChainGivesThreeMessages) {
  // The first entry becomes the inner message and the rest its causes. Adding context pushes that
  // message down into the causes, giving three messages in the full text.
  AppError inner = AppError::from_chain({"bad response", "connection reset"});
  const AppError outer = error_with_context("GET http://x/model.onnx", std::move(inner));
  EXPECT_EQ(outer.plain_text(), "GET http://x/model.onnx");
  EXPECT_EQ(outer.full_text(), "GET http://x/model.onnx: bad response: connection reset");
  EXPECT_EQ(outer.causes(), (std::vector<std::string>{"bad response", "connection reset"}));
}

TEST(AppError, ACodeNamesTheFailureThroughItsContext) {
  EXPECT_EQ(AppError("disk full").code(), "");
  // Context replaces the plain text but lets the code of the inner error through, so callers can
  // still recognise the failure by it.
  const AppError refused = error_with_context(
      "start scan", AppError("Scan already running").with_code("scan_running"));
  EXPECT_EQ(refused.plain_text(), "start scan");
  EXPECT_EQ(refused.code(), "scan_running");
}

TEST(AppError, OsErrorCarriesTheSystemMessageAndCode) {
  const AppError error = AppError::from_errno(ENOENT);
  EXPECT_EQ(error.plain_text(), "No such file or directory (os error 2)");
  EXPECT_EQ(AppError::from_error_code(std::make_error_code(std::errc::permission_denied)).plain_text(),
            "Permission denied (os error 13)");
}

TEST(AppError, ContextStepPassesSuccessWithoutFormingTheMessage) {
  bool formed = false;
  // The message is passed as a function, so a success never pays for building it.
  Result<int> ok = add_context(Result<int>(7), [&] {
    formed = true;
    return std::string("never");
  });
  ASSERT_TRUE(ok.has_value());
  EXPECT_EQ(*ok, 7);
  EXPECT_FALSE(formed);

  Status failed = add_context(Status(fail_errno(EACCES)), [] { return std::string("create /x"); });
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().plain_text(), "create /x");
  EXPECT_EQ(failed.error().full_text(), "create /x: Permission denied (os error 13)");
}

}  // namespace
}  // namespace sorvi
