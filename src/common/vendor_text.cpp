/*
 * Cleans vendor text in one pass over UTF-8 sequences. An invalid byte becomes "?", and control
 * characters and spaces only mark a pending blank. A blank is written as one space before the next
 * kept character. A cut trims back to a character boundary so the ellipsis fits.
 */
#include "common/vendor_text.h"

#include <algorithm>

namespace tubalis {
namespace {

// The length of the UTF-8 sequence starting at `i`, 0 when none is there.
std::size_t SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) {
    return static_cast<unsigned char>(text[k]);
  };
  const unsigned char lead = byte(i);
  std::size_t length = 0;
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4;
  else return 0;
  // A sequence running past the end counts as invalid, so a trailing lone lead byte becomes "?".
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
  }
  // Overlong forms and surrogates.
  if (lead == 0xE0 && byte(i + 1) < 0xA0) return 0;
  if (lead == 0xED && byte(i + 1) >= 0xA0) return 0;
  if (lead == 0xF0 && byte(i + 1) < 0x90) return 0;
  if (lead == 0xF4 && byte(i + 1) >= 0x90) return 0;
  return length;
}

}  // namespace

std::string PlainVendorText(std::string_view utf8, std::size_t max_bytes) {
  static constexpr std::string_view kEllipsis = "…";
  std::string out;
  out.reserve(std::min(utf8.size(), max_bytes));
  bool blank = false;
  bool cut = false;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t length = SequenceLength(utf8, i);
    std::string_view piece = length == 0 ? "?" : utf8.substr(i, length);
    i += length == 0 ? 1 : length;
    const unsigned char c = static_cast<unsigned char>(piece[0]);
    // C1 controls are exactly the two-byte sequences C2 80 to C2 9F.
    const bool control =
        c < 0x20 || c == 0x7F ||
        (piece.size() == 2 && c == 0xC2 &&
         static_cast<unsigned char>(piece[1]) < 0xA0);
    if (control || c == ' ') {
      blank = true;
      continue;
    }
    // A pending blank costs a byte only between kept characters, never at the start; one left at
    // the end is dropped because nothing follows it.
    const std::size_t need = (blank && !out.empty() ? 1 : 0) + piece.size();
    if (out.size() + need > max_bytes) {
      cut = true;
      break;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += piece;
  }
  if (cut) {
    // Room for the mark, at a character's boundary.
    while (!out.empty() && out.size() + kEllipsis.size() > max_bytes) {
      // Backs up over continuation bytes to the lead byte, so a whole character is dropped.
      std::size_t end = out.size() - 1;
      while (end > 0 && (static_cast<unsigned char>(out[end]) & 0xC0) == 0x80)
        --end;
      out.resize(end);
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    // When max_bytes is below the ellipsis's three bytes, the loop above empties the result and it
    // stays empty.
    if (out.size() + kEllipsis.size() <= max_bytes) out += kEllipsis;
  }
  return out;
}

}  // namespace tubalis
