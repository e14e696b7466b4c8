#include "common/codepage.h"

#include <iconv.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "common/error.h"

namespace tubalis {
namespace {

constexpr char kReplacementCharacter[] = "\xEF\xBF\xBD";  // U+FFFD

// One conversion descriptor for the duration of one call.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw Error(std::string("Brak konwersji znaków z ") + from + " na " +
                  to + " w bibliotece systemowej.");
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much of [*in, *in + *in_left) as possible into `out`;
  // returns 0 or the errno that stopped it (the input then points at the
  // offending sequence).
  int Convert(const char** in, size_t* in_left, std::string& out) {
    char buffer[256];
    while (*in_left > 0) {
      char* out_ptr = buffer;
      size_t out_left = sizeof buffer;
      size_t result = iconv(cd_, const_cast<char**>(in), in_left, &out_ptr,
                            &out_left);
      out.append(buffer, out_ptr - buffer);
      if (result == static_cast<size_t>(-1) && errno != E2BIG) return errno;
    }
    return 0;
  }

 private:
  iconv_t cd_;
};

std::string HexByte(unsigned char byte) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", byte);
  return text;
}

// Length of the well-formed UTF-8 sequence at `pos` (no overlong forms, no
// surrogates, nothing above U+10FFFF), 0 when it is not one.
size_t SequenceLength(std::string_view text, size_t pos, char32_t* code) {
  auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(pos);
  size_t length;
  char32_t min;
  if (lead < 0x80) {
    *code = lead;
    return 1;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, min = 0x80, *code = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, min = 0x800, *code = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, min = 0x10000, *code = lead & 0x07;
  } else {
    return 0;
  }
  if (pos + length > text.size()) return 0;
  for (size_t i = 1; i < length; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    *code = (*code << 6) | (byte(pos + i) & 0x3F);
  }
  if (*code < min || *code > 0x10FFFF || (*code >= 0xD800 && *code <= 0xDFFF)) {
    return 0;
  }
  return length;
}

// The text must be valid UTF-8 before iconv sees it, so that a refusal of
// iconv always means a character missing from Windows-1250.
void CheckUtf8(std::string_view text) {
  char32_t code;
  for (size_t pos = 0; pos < text.size();) {
    size_t length = SequenceLength(text, pos, &code);
    if (length == 0) {
      throw Error("Tekst nie jest poprawnym tekstem UTF-8: niedozwolony bajt " +
                  HexByte(text[pos]) + " na pozycji " +
                  std::to_string(pos + 1) + ".");
    }
    pos += length;
  }
}

// Windows-1250 and UTF-8 both write ASCII as ASCII: such a text converts
// to itself, without opening a converter (a table cell is mostly digits).
bool IsAscii(std::string_view text) {
  for (const char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string CodePointName(char32_t code) {
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(code));
  return text;
}

}  // namespace

std::string Utf8ToCp1250(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  CheckUtf8(utf8);
  Converter converter("WINDOWS-1250", "UTF-8");
  std::string result;
  const char* in = utf8.data();
  size_t in_left = utf8.size();
  if (converter.Convert(&in, &in_left, result) != 0) {
    size_t pos = in - utf8.data();
    char32_t code = 0;
    size_t length = SequenceLength(utf8, pos, &code);
    throw Error("Znak „" + std::string(utf8.substr(pos, length)) + "” (" +
                CodePointName(code) +
                ") nie występuje w kodowaniu Windows-1250.");
  }
  return result;
}

std::string Utf8ToCp1250Replacing(std::string_view utf8) {
  if (IsAscii(utf8)) return std::string(utf8);
  // One character at a time, so that a refused one costs only itself.
  Converter converter("WINDOWS-1250", "UTF-8");
  std::string result;
  char32_t code;
  for (size_t pos = 0; pos < utf8.size();) {
    const size_t length = SequenceLength(utf8, pos, &code);
    if (length == 0) {
      result += '?';
      ++pos;
      continue;
    }
    const char* in = utf8.data() + pos;
    size_t in_left = length;
    std::string one;
    result += converter.Convert(&in, &in_left, one) == 0 ? one : "?";
    pos += length;
  }
  return result;
}

std::string Cp1250ToUtf8(std::string_view cp1250) {
  if (IsAscii(cp1250)) return std::string(cp1250);
  Converter converter("UTF-8", "WINDOWS-1250");
  std::string result;
  result.reserve(cp1250.size());
  const char* in = cp1250.data();
  size_t in_left = cp1250.size();
  // Single-byte input: a refused byte is one of the five Windows-1250 leaves
  // unassigned. It stays visible as U+FFFD instead of failing the text.
  while (converter.Convert(&in, &in_left, result) != 0) {
    result += kReplacementCharacter;
    ++in;
    --in_left;
  }
  return result;
}

}  // namespace tubalis
