#pragma once
// XMP sidecars: the files beside media that carry the user's keywords (dc:subject) to
// other photo software. A sidecar is named after its media file with the extension
// replaced by "xmp", so photo.jpg and photo.CR2 in one folder share photo.xmp.
//
// A sidecar written by another program holds that program's data too (ratings,
// titles, edit history, its own keywords), so an existing sidecar is never replaced
// wholesale: its XMP is parsed and the keywords are added to its dc:subject bag, every
// other property kept, and the whole is serialised again by exiv2's XMP toolkit: the
// bag holds its own items first, in their order, then each keyword it lacks (compared
// exactly; empty keywords are not added). Only a sidecar that holds nothing but what
// this writer itself would write for some keywords (or no property at all) is replaced
// by the new packet. A sidecar that does not parse as XMP is left untouched and the
// write fails.
//
// Files are written to a temporary name beside the sidecar and renamed into place, so
// a reader never sees half a sidecar. Safe from any thread.

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "base/app_error.h"

namespace sorvi::media {

// The sidecar of the media file: the extension of the file name (the text after its
// last dot; a name whose only dot leads has none) replaced by "xmp", or ".xmp" added.
// README gives README.xmp, archive.tar.gz archive.tar.xmp.
std::filesystem::path xmp_sidecar_path(const std::filesystem::path& media_path);

// The packet of a new sidecar: an XMP document whose one property is the dc:subject
// bag of the keywords, as given (not trimmed, filtered or de-duplicated), each escaped
// for XML (& < > and the double quote). Eight lines joined by line feeds, the last
// without one:
//   <?xml version="1.0" encoding="UTF-8"?>
//   <x:xmpmeta xmlns:x="adobe:ns:meta/">
//     <rdf:RDF xmlns:rdf="http://www.w3.org/1999/02/22-rdf-syntax-ns#">
//       <rdf:Description xmlns:dc="http://purl.org/dc/elements/1.1/">
//         <dc:subject><rdf:Bag><rdf:li>a</rdf:li><rdf:li>b</rdf:li></rdf:Bag></dc:subject>
//       </rdf:Description>
//     </rdf:RDF>
//   </x:xmpmeta>
std::string new_xmp_sidecar_packet(std::span<const std::string> keywords);

// True when the text is a packet new_xmp_sidecar_packet makes: its fixed lines around
// a run of <rdf:li> items holding escaped text only. Such a sidecar carries nothing but
// keywords written here, so a new packet may replace it, and removing it loses nothing
// another program wrote.
bool is_new_xmp_sidecar_packet(std::string_view text);

// Writes the keywords into the sidecar of the media file, as described above. A file
// that cannot be read or written fails with the operating system's error text alone;
// an existing sidecar that is not XMP fails with "{sidecar path} is not an XMP file;
// it was left unchanged".
Status write_xmp_sidecar(const std::filesystem::path& media_path,
                         std::span<const std::string> keywords);

}  // namespace sorvi::media
