/*
 * Reads a CSV tally in several passes over one rewindable ByteSource. ScanFile reads every byte
 * first, rejecting files that are too large or hold a byte 0, and decides between UTF-8 and
 * Windows-1250 text. FindSeparator then runs a probing CsvPass for comma, semicolon and tab in
 * turn, each with fresh rows from the factory, and keeps the first separator whose rows find the
 * header. ReadCsvRows reads the file once more with that separator into new rows. CsvPass feeds
 * chunks to libcsv, whose callbacks collect cells into a record and hand it to TableRows;
 * exceptions raised inside callbacks are stored and rethrown once the parser returns.
 */
#include "tally/csv_tally.h"

#include <csv.h>

#include <cstring>
#include <exception>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "common/codepage.h"
#include "common/error.h"

namespace tubalis {
namespace {

constexpr std::size_t kChunkBytes = std::size_t{64} << 10;
// FindSeparator tries these in this order and takes the first with which the header is found, so a
// comma wins over a semicolon when both would do.
constexpr unsigned char kSeparators[] = {',', ';', '\t'};
// The UTF-8 form of U+FEFF; it is looked for only at the start of the first chunk.
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Whether a byte stream, fed in pieces, is well-formed UTF-8 (no overlong
// forms, no surrogates, nothing above U+10FFFF).
class Utf8Check {
 public:
  void Feed(std::string_view bytes) {
    for (char c : bytes) {
      // Once a byte is rejected the rest is skipped; valid_ never turns true again.
      if (!valid_) return;
      Take(static_cast<unsigned char>(c));
    }
  }
  // A sequence cut off at the end still has pending_ above 0, so this is meaningful only after the
  // last chunk.
  bool Valid() const { return valid_ && pending_ == 0; }

 private:
  // pending_ counts the continuation bytes still owed; low_ and high_ bound only the next one, are
  // narrowed by the lead bytes E0, ED, F0 and F4, and are reset to 80..BF after it. E0 A0 80
  // passes; E0 80 80 fails because its first continuation must be at least A0. Lead bytes C0, C1,
  // F5..FF and a stray continuation byte fall to the final else.
  void Take(unsigned char b) {
    if (pending_ > 0) {
      valid_ = b >= low_ && b <= high_;
      low_ = 0x80;
      high_ = 0xBF;
      --pending_;
      return;
    }
    if (b < 0x80) return;
    if (b >= 0xC2 && b <= 0xDF) {
      pending_ = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      pending_ = 2;
      if (b == 0xE0) low_ = 0xA0;   // overlong
      if (b == 0xED) high_ = 0x9F;  // surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      pending_ = 3;
      if (b == 0xF0) low_ = 0x90;   // overlong
      if (b == 0xF4) high_ = 0x8F;  // above U+10FFFF
    } else {
      valid_ = false;
    }
  }

  bool valid_ = true;
  int pending_ = 0;
  unsigned char low_ = 0x80;
  unsigned char high_ = 0xBF;
};

struct Encoding {
  bool utf8 = true;
  bool byte_order_mark = false;
};

// The first reading: size, a byte 0 (no text file) and the code page.
Encoding ScanFile(ByteSource& bytes, const std::string& file) {
  Encoding encoding;
  Utf8Check check;
  std::vector<char> buffer(kChunkBytes);
  std::uint64_t total = 0;
  bytes.Rewind();
  for (std::size_t got; (got = bytes.Read(buffer.data(), buffer.size())) > 0;) {
    const std::string_view chunk(buffer.data(), got);
    // A first chunk shorter than three bytes is compared whole, as substr clips it.
    if (total == 0)
      encoding.byte_order_mark = chunk.substr(0, 3) == kByteOrderMark;
    total += got;
    // Checked as each chunk arrives, so reading stops at the chunk that crosses the limit.
    if (total > kMaxTallyFileBytes) {
      throw TallyError("Plik " + file + " jest większy niż " +
                       std::to_string(kMaxTallyFileBytes >> 20) +
                       " MiB i nie może być raportem inspekcji.");
    }
    if (chunk.find('\0') != std::string_view::npos) {
      throw TallyError(
          "Plik " + file +
          " nie jest plikiem tekstowym CSV: zawiera bajt o kodzie 0.");
    }
    check.Feed(chunk);
  }
  // The byte order mark is itself valid UTF-8 and is fed to the check like any other bytes.
  encoding.utf8 = check.Valid();
  return encoding;
}

int NoBlankIsTrimmed(unsigned char) { return 0; }

// Frees the parser's buffers on every way out of Run, including throws.
struct ParserFree {
  void operator()(csv_parser* parser) const { csv_free(parser); }
};

// One pass over the records with one separator, handing each record to
// `rows`. A probe stops once the header is found or given up.
class CsvPass {
 public:
  CsvPass(ByteSource& bytes, const std::string& file, Encoding encoding,
          unsigned char separator, TableRows& rows, bool probe)
      : bytes_(bytes),
        file_(file),
        encoding_(encoding),
        separator_(separator),
        rows_(rows),
        probe_(probe) {}

  void Run() {
    csv_parser parser;
    // CSV_STRICT makes bad quoting a CSV_EPARSE error, CSV_STRICT_FINI makes csv_fini fail on a
    // quote still open, and CSV_REPALL_NL reports every line end, which is why Record must pass
    // over the LF of a CR LF.
    if (csv_init(&parser, CSV_STRICT | CSV_STRICT_FINI | CSV_REPALL_NL) != 0) {
      throw TallyError("Brak pamięci na odczyt pliku " + file_ + ".");
    }
    const std::unique_ptr<csv_parser, ParserFree> owner(&parser);
    csv_set_delim(&parser, separator_);
    // Blanks belong to the field (RFC 4180); numbers and names are trimmed
    // where they are read.
    csv_set_space_func(&parser, NoBlankIsTrimmed);
    std::vector<char> buffer(kChunkBytes);
    bytes_.Rewind();
    bool first = true;
    for (std::size_t got;
         (got = bytes_.Read(buffer.data(), buffer.size())) > 0;) {
      const std::size_t skip =
          first && encoding_.byte_order_mark ? kByteOrderMark.size() : 0;
      first = false;
      // std::min keeps a first chunk shorter than the mark from underflowing the size.
      const std::size_t size = got - std::min(skip, got);
      const std::size_t done = csv_parse(&parser, buffer.data() + skip, size,
                                         OnField, OnRecord, this);
      // A stored exception is checked before stop_, since storing it also sets stop_.
      if (error_) std::rethrow_exception(error_);
      // A probe that found its header, or rows that want no more, end the pass here; csv_fini is
      // not called, so a final record without a line end is not delivered.
      if (stop_) return;
      // libcsv parses less than the whole chunk only when it hit an error.
      if (done != size) FailParse(csv_error(&parser));
      // The parser's buffer grows with the field in progress; once past the limit the pass fails
      // at the current record and column.
      if (csv_get_buffer_size(&parser) > kMaxCsvFieldBytes) {
        Fail("pole jest dłuższe niż " +
             std::to_string(kMaxCsvFieldBytes >> 20) +
             " MiB; to nie jest raport inspekcji");
      }
    }
    // Delivers the last field and record when the file ends without a line end.
    if (csv_fini(&parser, OnField, OnRecord, this) != 0) {
      Fail("cudzysłów otwarty w tym polu nie jest zamknięty do końca pliku");
    }
    // The callbacks run by csv_fini may have stored an error.
    if (error_) std::rethrow_exception(error_);
  }

 private:
  static void OnField(void* data, std::size_t size, void* self) {
    static_cast<CsvPass*>(self)->Field(static_cast<const char*>(data), size);
  }
  static void OnRecord(int end, void* self) {
    static_cast<CsvPass*>(self)->Record(end);
  }

  // The column cap counts the cells before this one: 16384 fields pass, the 16385th fails. An
  // empty field still adds a default cell, so column positions stay aligned.
  void Field(const char* data, std::size_t size) {
    if (stop_) return;
    if (cells_.size() >= kMaxTallyColumns) {
      Stop([&] {
        Fail("wiersz ma więcej niż " + std::to_string(kMaxTallyColumns) +
             " pól");
      });
      return;
    }
    TallyCell& cell = cells_.emplace_back();
    if (size == 0) return;
    cell.kind = TallyCell::Kind::kText;
    const std::string_view text(data, size);
    cell.text = encoding_.utf8 ? std::string(text) : Cp1250ToUtf8(text);
  }

  void Record(int end) {
    if (stop_) return;
    // With every line end reported, the LF of a CR LF pair arrives as a
    // record of its own with no field; it ends nothing.
    if (cells_.empty() && end == '\n' && last_end_ == '\r') {
      last_end_ = end;
      return;
    }
    last_end_ = end;
    // Every delivered record counts, empty lines included, so the first record is row 1.
    ++record_;
    Stop([&] {
      const bool more = rows_.Row(record_, cells_);
      // A probe ends as soon as the rows report their header; a full pass goes on until Row
      // returns false.
      if (!more || (probe_ && rows_.HeaderFound())) stop_ = true;
    });
    // Cleared even when Row threw, though stop_ then ignores the rest.
    cells_.clear();
  }

  // Runs `f`; an exception cannot pass through the C parser, so it is kept
  // and thrown again once the parser has returned.
  template <class F>
  void Stop(F&& f) {
    try {
      f();
    } catch (...) {
      error_ = std::current_exception();
      stop_ = true;
    }
  }

  [[noreturn]] void FailParse(int error) {
    // Any other code from the parser is reported as lack of memory.
    if (error == CSV_EPARSE) {
      Fail(
          "niepoprawny cudzysłów: w polu bez cudzysłowu nie może stać znak \", "
          "a za "
          "zamykającym cudzysłowem musi stać separator lub koniec wiersza "
          "(cudzysłów "
          "wewnątrz pola zapisuje się podwójnie: \"\")");
    }
    throw TallyError("Brak pamięci na odczyt pliku " + file_ + ".");
  }

  // The record being read and its field at the point of failure.
  [[noreturn]] void Fail(const std::string& cause) {
    // record_ counts finished records and cells_ finished fields, so both are raised by one to
    // name the ones being read.
    const int32_t row = record_ + 1;
    const int column = static_cast<int>(cells_.size()) + 1;
    throw TallyError("Plik " + file_ + ", wiersz " + std::to_string(row) +
                         ", kolumna " + std::to_string(column) + ": " + cause +
                         ".",
                     row, column);
  }

  ByteSource& bytes_;
  const std::string& file_;
  const Encoding encoding_;
  const unsigned char separator_;
  TableRows& rows_;
  const bool probe_;
  std::vector<TallyCell> cells_;
  int32_t record_ = 0;
  // -1 matches no line end, so the first record is never taken for the LF half of a CR LF.
  int last_end_ = -1;
  bool stop_ = false;
  std::exception_ptr error_;
};

DecimalMarkRule MarkRule(unsigned char separator) {
  // A comma cannot be the decimal mark of a file it separates.
  return separator == ',' ? DecimalMarkRule::kPoint
                          : DecimalMarkRule::kFirstDecides;
}

std::unique_ptr<TableRows> NewRows(const TableRowsFactory& factory,
                                   const std::string& file,
                                   unsigned char separator) {
  return factory(TallySource{file, "", false}, MarkRule(separator));
}

// The separator with which the header row is found; otherwise the failure
// of the reading that came closest.
unsigned char FindSeparator(ByteSource& bytes, const std::string& file,
                            Encoding encoding,
                            const TableRowsFactory& factory) {
  // Each separator gets fresh rows so nothing read in one probe leaks into the next. best keeps
  // the highest HeaderScore, an equal score keeping the earlier separator because of the strict
  // comparison, and best_error is that reading's error, thrown ahead of its ThrowNoHeader.
  std::unique_ptr<TableRows> best;
  std::exception_ptr best_error;
  for (unsigned char separator : kSeparators) {
    std::unique_ptr<TableRows> rows = NewRows(factory, file, separator);
    std::exception_ptr error;
    try {
      CsvPass(bytes, file, encoding, separator, *rows, true).Run();
    } catch (const TallyError&) {
      error = std::current_exception();
    }
    if (rows->HeaderFound()) return separator;
    if (!best || rows->HeaderScore() > best->HeaderScore()) {
      best = std::move(rows);
      best_error = error;
    }
  }
  if (best_error) std::rethrow_exception(best_error);
  best->ThrowNoHeader();
}

}  // namespace

std::unique_ptr<TableRows> ReadCsvRows(ByteSource& bytes,
                                       const std::string& file,
                                       const TableRowsFactory& factory) {
  // The file is read three to five times: this scan, one probe per separator tried, then the full
  // pass.
  const Encoding encoding = ScanFile(bytes, file);
  const unsigned char separator =
      FindSeparator(bytes, file, encoding, factory);
  // New rows, because the winning probe's rows stopped at the header.
  std::unique_ptr<TableRows> rows = NewRows(factory, file, separator);
  CsvPass(bytes, file, encoding, separator, *rows, false).Run();
  // A full pass whose rows end without a header reports it with their own ThrowNoHeader.
  if (!rows->HeaderFound()) rows->ThrowNoHeader();
  return rows;
}

TallyContents ReadCsvTally(ByteSource& bytes, const std::string& file,
                           const TallyColumnRules& rules) {
  const std::unique_ptr<TableRows> rows = ReadCsvRows(
      bytes, file, [&rules](const TallySource& source,
                            DecimalMarkRule mark_rule) {
        return std::make_unique<TallyRows>(source, mark_rule, rules);
      });
  // The cast holds because the factory above makes only TallyRows.
  return static_cast<TallyRows&>(*rows).Finish();
}

}  // namespace tubalis
