#pragma once
// Tags of the loopback door's command answers (HTTP's ETag and If-None-Match), so that
// the page can ask whether an answer changed since it last read it. A large answer the
// page asks for again and again, unchanged most times (the people overview is some 18 MB
// at a million items), then comes back as 304 with no body: the page neither receives
// nor parses it again.

#include <cstddef>
#include <string>
#include <string_view>

namespace sorvi::platform {

// Smaller answers carry no tag: the page receives and parses them again for less than
// hashing and remembering them costs.
inline constexpr std::size_t kTaggedAnswerBytes = 64 * 1024;

// The tag of an answer's body, quoted as the ETag header wants it.
std::string answer_tag(std::string_view body);

// Whether an If-None-Match header's value names `tag`: one of its comma-separated tags
// (weak or strong alike, as the header compares them), or "*".
bool names_tag(std::string_view if_none_match, std::string_view tag);

}  // namespace sorvi::platform
