#include "common/file_names.h"

#include <string>

#include "common/error.h"

namespace tubalis {
namespace {

bool IsContinuationByte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// Bytes in the sequence a lead byte opens; 0 for a continuation byte.
size_t SequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xF0) return 4;
  if (lead >= 0xE0) return 3;
  if (lead >= 0xC0) return 2;
  return 0;
}

// Start of the last character of path[0, end): a whole UTF-8 sequence, or
// the last byte alone when it does not end a well-formed one.
size_t LastCharacterStart(std::string_view path, size_t end) {
  size_t start = end - 1;
  while (start > 0 && end - start < 4 &&
         IsContinuationByte(static_cast<unsigned char>(path[start]))) {
    --start;
  }
  if (SequenceLength(static_cast<unsigned char>(path[start])) == end - start) {
    return start;
  }
  return end - 1;
}

}  // namespace

std::string ReplaceLastChars(std::string_view path, int count,
                             std::string_view replacement) {
  size_t cut = path.size();
  for (int taken = 0; taken < count && cut > 0; ++taken) {
    cut = LastCharacterStart(path, cut);
  }
  std::string result(path.substr(0, cut));
  result += replacement;
  return result;
}

std::string StemWith(std::string_view path, std::string_view suffix) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  const bool has_extension = dot != std::string_view::npos &&
                             (slash == std::string_view::npos || dot > slash);
  std::string result(has_extension ? path.substr(0, dot) : path);
  result += suffix;
  return result;
}

void CheckNotDataFile(const std::string& data_file,
                      const std::string& result_path) {
  if (result_path == data_file) {
    throw IoError("Plik wyników „" + result_path +
                  "” byłby samym plikiem danych i zastąpiłby go; nadaj plikowi "
                  "danych inną nazwę (np. z rozszerzeniem .txt).");
  }
}

}  // namespace tubalis
