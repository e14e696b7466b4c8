/*
 * Byte-level text helpers for messages and file names: trimming and collapsing blanks (including
 * the UTF-8 no-break space at the ends), quoting, cutting text for display on a UTF-8 boundary,
 * and a lowercase file extension.
 */
#include "tally/tally_text.h"

namespace tubalis {

bool IsBlankByte(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' ||
         c == '\f';
}

// Strips one blank byte or one no-break space per pass from either end until neither end changes.
std::string_view TrimBlanks(std::string_view text) {
  for (;;) {
    if (!text.empty() && IsBlankByte(text.front())) {
      text.remove_prefix(1);
    } else if (text.substr(0, 2) == "\xC2\xA0") {
      text.remove_prefix(2);
    } else if (!text.empty() && IsBlankByte(text.back())) {
      text.remove_suffix(1);
    } else if (text.size() >= 2 && text.substr(text.size() - 2) == "\xC2\xA0") {
      text.remove_suffix(2);
    } else {
      return text;
    }
  }
}

// Each inner run of blank bytes becomes one space, e.g. " a \t b " gives "a b"; inner no-break
// spaces are kept.
std::string CollapseBlanks(std::string_view text) {
  std::string out;
  bool blank = false;
  for (char c : TrimBlanks(text)) {
    if (IsBlankByte(c)) {
      blank = true;
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += c;
  }
  return out;
}

std::string Quoted(std::string_view text) {
  return "„" + std::string(text) + "”";
}

std::string ShownCut(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes) return std::string(text);
  std::size_t cut = max_bytes;
  // Not inside a UTF-8 sequence.
  while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80)
    --cut;
  return std::string(text.substr(0, cut)) + "…";
}

std::string LowerExtension(const std::string& path) {
  const std::size_t dot = path.rfind('.');
  const std::size_t slash = path.rfind('/');
  // A dot only before the last slash, as in "dir.v/file", belongs to a directory, so there is no
  // extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
    return "";
  std::string extension = path.substr(dot + 1);
  for (char& c : extension) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return extension;
}

}  // namespace tubalis
