// Text a vendor wrote (an event, a comment, a marker's description) made
// fit to be shown as plain text: it is never interpreted, only cleaned of
// what cannot be drawn and cut when it runs long.
#ifndef TUBALIS_COMMON_VENDOR_TEXT_H_
#define TUBALIS_COMMON_VENDOR_TEXT_H_

#include <cstddef>
#include <string>
#include <string_view>

namespace tubalis {

// `utf8` with every control character (C0, DEL, C1) and every run of blanks
// turned into one blank, none at either end, bytes that are not UTF-8
// replaced by "?", and cut to at most `max_bytes` bytes at a character's
// boundary, "…" marking the cut (within the limit). Markup stays as the
// characters it is written with.
//   "AGM 4\t- AT\r\nLINE" -> "AGM 4 - AT LINE"
//   "<b>x</b>"            -> "<b>x</b>"
//   10,000 "a", max 20    -> 17 "a" and "…"
std::string PlainVendorText(std::string_view utf8, std::size_t max_bytes);

}  // namespace tubalis

#endif  // TUBALIS_COMMON_VENDOR_TEXT_H_
