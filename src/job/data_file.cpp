#include "job/data_file.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <string_view>
#include <system_error>
#include <utility>

#include "common/codepage.h"
#include "common/error.h"
#include "common/regular_file.h"

namespace tubalis {
namespace {

constexpr char kCtrlZ = 26;
constexpr std::size_t kMaxRealChars = 64;
constexpr std::size_t kMaxIntegerChars = 32;

// Field names as the user knows them from the column headings.
constexpr const char* kDiameterField = "średnica";
constexpr const char* kNrField = "numer wady";
constexpr const char* kPositionField = "położenie";
constexpr const char* kClockField = "godzina";
constexpr const char* kLengthField = "długość";
constexpr const char* kWidthField = "szerokość";
constexpr const char* kDepthField = "głębokość";
constexpr const char* kWallField = "grubość ścianki";

bool IsBlank(char c) {
  const auto code = static_cast<unsigned char>(c);
  return code <= 32 && code != kCtrlZ;
}

// CR, CR LF and a lone LF all end a line. Files written on Unix-like
// systems carry LF alone, and treating it as an ordinary character would
// fold the whole file into one line and load an empty job.
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool IsDecimalDigit(char c) { return c >= '0' && c <= '9'; }

bool IsHexDigit(char c) {
  return IsDecimalDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

enum class NumberStatus { kOk, kMalformed, kOutOfRange };

std::string_view TakeDigits(std::string_view text, std::size_t& i) {
  const std::size_t begin = i;
  while (i < text.size() && IsDecimalDigit(text[i])) ++i;
  return text.substr(begin, i - begin);
}

// [+|-] digits [. digits] [(E|e) [+|-] digits], with at least one mantissa
// digit. The grammar is checked here because from_chars accepts forms the
// file must not hold ("inf", "nan") and none with a leading plus; the
// number handed to it is rewritten in one plain form.
NumberStatus ParseReal(std::string_view run, double& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < run.size() && (run[i] == '+' || run[i] == '-')) {
    negative = run[i] == '-';
    ++i;
  }
  const std::string_view whole = TakeDigits(run, i);
  std::string_view fraction;
  if (i < run.size() && run[i] == '.') {
    ++i;
    fraction = TakeDigits(run, i);
  }
  if (whole.empty() && fraction.empty()) return NumberStatus::kMalformed;
  bool exponent_negative = false;
  std::string_view exponent;
  if (i < run.size() && (run[i] == 'E' || run[i] == 'e')) {
    ++i;
    if (i < run.size() && (run[i] == '+' || run[i] == '-')) {
      exponent_negative = run[i] == '-';
      ++i;
    }
    exponent = TakeDigits(run, i);
    if (exponent.empty()) return NumberStatus::kMalformed;
  }
  if (i != run.size()) return NumberStatus::kMalformed;

  std::string plain;
  plain.reserve(run.size() + 4);
  if (negative) plain += '-';
  plain += whole.empty() ? std::string_view("0") : whole;
  plain += '.';
  plain += fraction.empty() ? std::string_view("0") : fraction;
  if (!exponent.empty()) {
    plain += exponent_negative ? "e-" : "e";
    plain += exponent;
  }
  // from_chars rounds correctly and ignores the locale, which the window
  // sets for its own number forms.
  double parsed = 0;
  const auto [end, ec] = std::from_chars(plain.data(), plain.data() + plain.size(),
                                         parsed, std::chars_format::general);
  if (ec == std::errc() && end == plain.data() + plain.size()) {
    value = parsed;
    return NumberStatus::kOk;
  }
  if (ec != std::errc::result_out_of_range) return NumberStatus::kMalformed;
  // With at most 64 characters the mantissa lies between 1e-63 and 1e64, so
  // only an exponent can leave the double range, and its sign tells which
  // way. A value below the smallest subnormal is read as the nearest
  // double, a signed zero: a depth of 1e-400 mm is a zero depth. A value
  // above the largest double has no nearest double and is refused.
  if (exponent_negative) {
    value = negative ? -0.0 : 0.0;
    return NumberStatus::kOk;
  }
  return NumberStatus::kOutOfRange;
}

// Decimal: [+|-] digits within int32. Hexadecimal: "$", "x", "X", "0x" or
// "0X", then hex digits, unsigned and without a sign in front. A
// hexadecimal value above $7FFFFFFF is refused rather than taken as a
// negative 32-bit pattern ($FFFFFFFF as -1), which would hide a typing
// error behind a plausible defect number.
NumberStatus ParseInteger(std::string_view run, int32_t& value) {
  std::string_view hex;
  bool is_hex = true;
  if (!run.empty() && (run[0] == '$' || run[0] == 'x' || run[0] == 'X')) {
    hex = run.substr(1);
  } else if (run.size() >= 2 && run[0] == '0' && (run[1] == 'x' || run[1] == 'X')) {
    hex = run.substr(2);
  } else {
    is_hex = false;
  }
  if (is_hex) {
    if (hex.empty()) return NumberStatus::kMalformed;
    for (char c : hex) {
      if (!IsHexDigit(c)) return NumberStatus::kMalformed;
    }
    uint64_t parsed = 0;
    const auto [end, ec] =
        std::from_chars(hex.data(), hex.data() + hex.size(), parsed, 16);
    if (ec == std::errc::result_out_of_range ||
        parsed > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())) {
      return NumberStatus::kOutOfRange;
    }
    if (ec != std::errc() || end != hex.data() + hex.size()) {
      return NumberStatus::kMalformed;
    }
    value = static_cast<int32_t>(parsed);
    return NumberStatus::kOk;
  }

  // One sign at most: "+-5" is a typing error, not -5.
  std::string_view digits = run;
  const bool plus = !digits.empty() && digits[0] == '+';
  if (plus) digits.remove_prefix(1);
  const std::size_t first_digit = !plus && !digits.empty() && digits[0] == '-' ? 1 : 0;
  if (digits.size() == first_digit) return NumberStatus::kMalformed;
  for (std::size_t i = first_digit; i < digits.size(); ++i) {
    if (!IsDecimalDigit(digits[i])) return NumberStatus::kMalformed;
  }
  int32_t parsed = 0;
  const auto [end, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), parsed, 10);
  if (ec == std::errc::result_out_of_range) return NumberStatus::kOutOfRange;
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    return NumberStatus::kMalformed;
  }
  value = parsed;
  return NumberStatus::kOk;
}

std::string Quoted(std::string_view text) {
  return std::string("„") + std::string(text) + "”";
}

// Walks over the bytes of one data file (up to its Ctrl-Z) and turns every
// problem into a DataFileError that names the line.
class Reader {
 public:
  Reader(std::string_view bytes, std::string source)
      : data_(bytes.substr(0, bytes.find(kCtrlZ))), source_(std::move(source)) {}

  // Every character up to and including the next line end; at the end of
  // the file nothing happens.
  void SkipLine() {
    while (pos_ < data_.size() && !IsLineEnd(data_[pos_])) ++pos_;
    if (pos_ < data_.size() && data_[pos_++] == '\r' && pos_ < data_.size() &&
        data_[pos_] == '\n') {
      ++pos_;
    }
  }

  // The characters up to the next line end (not taken), possibly none.
  std::string ReadLineText() {
    const std::size_t begin = pos_;
    while (pos_ < data_.size() && !IsLineEnd(data_[pos_])) ++pos_;
    return std::string(data_.substr(begin, pos_ - begin));
  }

  // The next `width` characters whatever they are, fewer when a line end
  // or the end of the file comes first.
  std::string ReadFixedText(std::size_t width) {
    const std::size_t begin = pos_;
    while (pos_ < data_.size() && pos_ - begin < width && !IsLineEnd(data_[pos_])) {
      ++pos_;
    }
    return std::string(data_.substr(begin, pos_ - begin));
  }

  // A real number that may stand on a later line; 0 when only blanks are
  // left. Only the header uses this freedom.
  double ReadHeaderReal(const char* field) {
    while (pos_ < data_.size() && IsBlank(data_[pos_])) ++pos_;
    if (pos_ == data_.size()) return 0;
    return ConvertReal(field);
  }

  // The end of the defects: nothing but blanks left. Blank lines at the end
  // of a file are common (an editor's last line end, a pasted block) and
  // must not add a defect made of zeros.
  bool AtEndOfData() const {
    for (std::size_t i = pos_; i < data_.size(); ++i) {
      if (!IsBlank(data_[i])) return false;
    }
    return true;
  }

  // The defect number, the first field of a defect line; empty and blank
  // lines in front of it are passed over. AtEndOfData() has been asked
  // first, so a number follows.
  int32_t ReadDefectNr() {
    while (pos_ < data_.size() && IsBlank(data_[pos_])) ++pos_;
    return ConvertInteger(kNrField);
  }

  // A further number of a defect line. A line end before it means a field
  // is missing; taking it from the next line would shift that line's
  // numbers into this defect and lose the next defect without a word.
  double ReadDefectReal(const char* field) {
    while (pos_ < data_.size() && IsBlank(data_[pos_]) && !IsLineEnd(data_[pos_])) {
      ++pos_;
    }
    if (pos_ == data_.size() || IsLineEnd(data_[pos_])) {
      Fail(pos_, "brak pola " + Quoted(field) +
                     "; każdy wiersz wady musi zawierać osiem pól: numer, "
                     "położenie, kod strony, godzinę, długość, szerokość, "
                     "głębokość i grubość ścianki");
    }
    return ConvertReal(field);
  }

  // Position of the next non-blank character, for naming its line.
  std::size_t NextNonBlank() const {
    std::size_t i = pos_;
    while (i < data_.size() && IsBlank(data_[i])) ++i;
    return i;
  }

  [[noreturn]] void Fail(std::size_t pos, const std::string& cause) const {
    const int line = LineAt(pos);
    const std::string where = source_.empty()
                                  ? "Wiersz " + std::to_string(line)
                                  : "Plik " + source_ + ", wiersz " + std::to_string(line);
    throw DataFileError(where + ": " + cause + ".", line);
  }

 private:
  // The run of non-blank characters at pos_; the blank behind it stays.
  std::string_view TakeRun(const char* field, std::size_t max_chars) {
    const std::size_t begin = pos_;
    while (pos_ < data_.size() && !IsBlank(data_[pos_])) ++pos_;
    const std::string_view run = data_.substr(begin, pos_ - begin);
    if (run.size() > max_chars) {
      Fail(begin, "wartość pola " + Quoted(field) + " jest dłuższa niż " +
                      std::to_string(max_chars) + " znaki: " +
                      Quoted(Cp1250ToUtf8(run.substr(0, 24)) + "…"));
    }
    return run;
  }

  double ConvertReal(const char* field) {
    const std::size_t begin = pos_;
    const std::string_view run = TakeRun(field, kMaxRealChars);
    double value = 0;
    switch (ParseReal(run, value)) {
      case NumberStatus::kOk:
        return value;
      case NumberStatus::kOutOfRange:
        Fail(begin, "pole " + Quoted(field) + " ma wartość " +
                        Quoted(Cp1250ToUtf8(run)) +
                        " przekraczającą zakres liczb rzeczywistych");
      case NumberStatus::kMalformed:
        break;
    }
    Fail(begin, "pole " + Quoted(field) + " ma niepoprawną wartość " +
                    Quoted(Cp1250ToUtf8(run)));
  }

  int32_t ConvertInteger(const char* field) {
    const std::size_t begin = pos_;
    const std::string_view run = TakeRun(field, kMaxIntegerChars);
    int32_t value = 0;
    switch (ParseInteger(run, value)) {
      case NumberStatus::kOk:
        return value;
      case NumberStatus::kOutOfRange:
        Fail(begin, "pole " + Quoted(field) + " ma wartość " +
                        Quoted(Cp1250ToUtf8(run)) +
                        " spoza zakresu od -2147483648 do 2147483647");
      case NumberStatus::kMalformed:
        break;
    }
    Fail(begin, "pole " + Quoted(field) + " ma niepoprawną wartość " +
                    Quoted(Cp1250ToUtf8(run)) + ", a powinno mieć liczbę całkowitą");
  }

  // 1-based line of the character at `pos`: the line ends in front of it,
  // a CR LF pair counted once.
  int LineAt(std::size_t pos) const {
    int line = 1;
    for (std::size_t i = 0; i < pos && i < data_.size(); ++i) {
      if (data_[i] == '\r' || (data_[i] == '\n' && (i == 0 || data_[i - 1] != '\r'))) {
        ++line;
      }
    }
    return line;
  }

  std::string_view data_;
  std::string source_;
  std::size_t pos_ = 0;
};

void ReadHeader(Reader& reader, Job& job, const LoadObserver& observer) {
  reader.SkipLine();
  job.TitleLine1 = reader.ReadLineText();
  reader.SkipLine();
  if (observer.title_line1_read) observer.title_line1_read(job.TitleLine1);
  job.TitleLine2 = reader.ReadLineText();
  reader.SkipLine();
  if (observer.title_line2_read) observer.title_line2_read(job.TitleLine2);
  // The diameter is the one number allowed off its line: a label shorter
  // than eight characters leaves it to be found on the following line.
  job.DiameterLabel = reader.ReadFixedText(8);
  job.Diameter = reader.ReadHeaderReal(kDiameterField);
  reader.SkipLine();
  if (observer.diameter_read) observer.diameter_read(job.Diameter);
  for (int heading = 5; heading <= 8; ++heading) reader.SkipLine();
}

// Each value goes into its slot as soon as it is read, so a failure leaves
// the slots before it (and part of the failing one) filled from this file.
void ReadDefectLine(Reader& reader, TDefect& defect) {
  ClearTallyFields(defect);
  defect.Nr = reader.ReadDefectNr();
  defect.Position = reader.ReadDefectReal(kPositionField);
  // The one character that ends the position number, then the code letter.
  defect.Side = reader.ReadFixedText(2);
  defect.Clock = reader.ReadDefectReal(kClockField);
  defect.Length = reader.ReadDefectReal(kLengthField);
  defect.Width = reader.ReadDefectReal(kWidthField);
  defect.Depth = reader.ReadDefectReal(kDepthField);
  defect.Wall = reader.ReadDefectReal(kWallField);
  reader.SkipLine();
}

void ReadJob(Job& job, std::string_view bytes, const std::string& source,
             const LoadObserver& observer) {
  // Nothing of a tally loaded before may speak for this file: its welds and
  // per-joint values are dropped before the first value is stored.
  job.SourceFormat = "txt";
  job.Welds.clear();
  job.Regions.clear();
  job.Markers.clear();
  job.LoadWarnings.clear();
  job.ColumnWarnings.clear();
  job.UseJointSmys = false;
  job.UseJointMaop = false;
  Reader reader(bytes, source);
  ReadHeader(reader, job, observer);
  int32_t count = 0;
  while (!reader.AtEndOfData()) {
    // A defect beyond the table is refused as a whole file rather than
    // dropped: an assessment that silently misses defects is unsafe.
    if (count == kMaxDefects) {
      reader.Fail(reader.NextNonBlank(),
                  "plik zawiera więcej niż " + std::to_string(kMaxDefects) +
                      " wad, a tabela wad mieści najwyżej " +
                      std::to_string(kMaxDefects));
    }
    ++count;
    ReadDefectLine(reader, job.Defects[count]);
  }
  job.DefectCount = count;
  job.DataLoaded = true;
}

std::string TooLargeMessage(const std::string& source) {
  const std::string limit = std::to_string(kMaxDataFileBytes >> 20) + " MiB";
  if (source.empty()) return "Dane są większe niż " + limit + ".";
  return "Plik " + source + " jest większy niż " + limit +
         " i nie może być plikiem danych inspekcji.";
}

std::string ReadStream(std::istream& in) {
  // A stream that failed before the first byte (a file stream that could
  // not be opened) would otherwise read as an empty file and load.
  if (!in.good()) throw DataFileError("Błąd odczytu danych.", 0);
  std::string bytes;
  char buffer[1 << 16];
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    bytes.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (bytes.size() > kMaxDataFileBytes) throw DataFileError(TooLargeMessage(""), 0);
  }
  if (in.bad()) throw DataFileError("Błąd odczytu danych.", 0);
  return bytes;
}

[[noreturn]] void ThrowCannotOpen(const std::string& path, int error) {
  throw DataFileError(
      "Nie można otworzyć pliku " + path + ": " + std::strerror(error) + ".", 0);
}

// Only a regular file is read (OpenRegularFile).
std::unique_ptr<std::FILE, FileCloser> OpenDataFile(const std::string& path) {
  OpenedFile opened = OpenRegularFile(path);
  if (opened.not_regular) {
    throw DataFileError(
        "Plik " + path + " nie jest zwykłym plikiem danych (to potok lub urządzenie).", 0);
  }
  if (!opened.file) ThrowCannotOpen(path, opened.error);
  return std::move(opened.file);
}

std::string ReadWholeFile(const std::string& path) {
  const std::unique_ptr<std::FILE, FileCloser> file = OpenDataFile(path);
  std::string bytes;
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    bytes.append(buffer, got);
    if (bytes.size() > kMaxDataFileBytes) {
      throw DataFileError(TooLargeMessage(path), 0);
    }
  }
  if (std::ferror(file.get())) {
    const int error = errno;
    throw DataFileError(
        "Błąd odczytu pliku " + path + ": " + std::strerror(error) + ".", 0);
  }
  return bytes;
}

}  // namespace

// DataLoaded goes false before anything is read: from the first stored
// value on, the job mixes two files until the reading completes.
void LoadDataFile(Job& job, const std::string& path, const LoadObserver& observer) {
  job.DataFileName = path;
  job.DataLoaded = false;
  const std::string bytes = ReadWholeFile(path);
  ReadJob(job, bytes, path, observer);
}

void LoadDataFile(Job& job, std::istream& in, const LoadObserver& observer) {
  job.DataLoaded = false;
  const std::string bytes = ReadStream(in);
  ReadJob(job, bytes, "", observer);
}

}  // namespace tubalis
