/*
 * Keeps one stop token per thread; nested scopes must end innermost first, on the thread that made
 * them.
 */
#include "base/call_stop.h"

#include <utility>

namespace sorvi {

namespace {

thread_local std::stop_token current;

}  // namespace

std::stop_token current_call_stop() { return current; }

CallStopScope::CallStopScope(std::stop_token stop)
    : before_(std::exchange(current, std::move(stop))) {}

CallStopScope::~CallStopScope() { current = std::move(before_); }

}  // namespace sorvi
