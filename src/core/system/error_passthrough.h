#pragma once
// ErrorPassthrough: what becomes of a long-lived child's standard error, read through a
// pipe. Its lines are passed on to ours as they arrive, whole, up to a budget for the
// child's whole run; past the budget they are dropped and counted, so a child that
// writes without end costs neither our disk nor our memory. One line says when the
// budget is spent and one, when the run ends, how much was dropped. The last few
// kilobytes are kept whatever was dropped, to tell why a child that failed did.
//
// One thread at a time (the child's owner).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace sorvi::system {

class ErrorPassthrough {
 public:
  // Where passed-on text goes: ours (standard error) unless a test says otherwise. Each
  // call gets whole lines, each ended by a line feed.
  using Sink = std::function<void(std::string_view)>;

  // `label` begins our own lines about the child ("[face] worker"); `budget` is the most
  // passed on in the run, `tail_bytes` about how much of the end is kept.
  ErrorPassthrough(std::string label, std::size_t budget, std::size_t tail_bytes,
                   Sink sink = {});

  // The moved-from one says nothing more when it ends.
  ErrorPassthrough(ErrorPassthrough&& other) noexcept;
  ErrorPassthrough& operator=(ErrorPassthrough&&) = delete;

  // Takes bytes as they came from the pipe: the lines they end are passed on (a line
  // longer than the tail is passed on in pieces, each ended by a line feed).
  void take(std::string_view bytes);

  // The run is over: passes on a last line without a line feed, and says how much was
  // dropped, when anything was. Later calls do nothing.
  void end();

  // The last lines (at most about `tail_bytes`, starting at a line start), the line
  // begun and not ended included; empty when the child wrote nothing.
  std::string tail() const;

  std::size_t dropped_bytes() const { return dropped_; }

 private:
  void take_line(std::string_view line, std::string& out);

  const std::string label_;
  const std::size_t budget_;
  const std::size_t tail_bytes_;
  const Sink sink_;
  std::string pending_;  // a line begun, its line feed not seen yet
  std::string tail_;     // the last lines taken, up to twice tail_bytes_
  bool tail_cut_ = false;  // tail_ lost its front: its first line may be a part
  std::size_t passed_ = 0;
  std::size_t dropped_ = 0;
  bool ended_ = false;
};

}  // namespace sorvi::system
