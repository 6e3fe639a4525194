#pragma once
// Escaping text for XML content and attribute values, as the XMP sidecar writer needs
// it: & becomes &amp;, < &lt;, > &gt; and the double quote &quot;. The apostrophe is
// left as it is. Pure; safe from any thread.

#include <string>
#include <string_view>

namespace sorvi::media {

std::string xml_escape(std::string_view text);

}  // namespace sorvi::media
