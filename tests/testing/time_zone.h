#pragma once
// TimeZone: sets this process's local time zone (TZ) for the life of the object and
// puts the one before back afterwards. Zones are POSIX TZ texts ("EET-2EEST,M3.5.0/3,
// M10.5.0/4"), which need no zone database. The zone is process-wide: a test that uses
// it runs alone in its process or with tests that do not care.

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace sorvi::testing {

// Helsinki: UTC+2, and UTC+3 in summer.
inline constexpr const char* kHelsinkiZone = "EET-2EEST,M3.5.0/3,M10.5.0/4";
// New York: UTC-5, and UTC-4 in summer.
inline constexpr const char* kNewYorkZone = "EST5EDT,M3.2.0,M11.1.0";

class TimeZone {
 public:
  explicit TimeZone(const char* zone) {
    if (const char* before = std::getenv("TZ")) before_ = before;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  TimeZone(const TimeZone&) = delete;
  TimeZone& operator=(const TimeZone&) = delete;
  ~TimeZone() {
    if (before_) {
      ::setenv("TZ", before_->c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }

 private:
  std::optional<std::string> before_;
};

}  // namespace sorvi::testing
