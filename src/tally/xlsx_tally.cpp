/*
 * Reads a tally from an XLSX workbook by opening its ZIP archive with libzip and streaming chosen
 * XML parts through expat into XmlReader subclasses, each of which keeps only the elements it
 * needs. ReadWorkbook fixes the order of reads: the package relationships name the workbook part,
 * then come the workbook's relationships and sheet list, then shared strings and styles, and last
 * each worksheet into fresh rows from the factory. Shared strings and styles must be read before
 * any sheet, because cells refer to them by index. Expat callbacks reach the running reader
 * through a ParseState, which also holds any exception raised inside a callback until XML_Parse
 * has returned. The first sheet whose rows report a header is returned; otherwise the sheet with
 * the best header score is kept.
 */
#include "tally/xlsx_tally.h"

#include <expat.h>

#include <cstdio>
#include <exception>
#include <memory>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/error.h"
#include "tally/byte_source.h"
#include "tally/zip_library.h"

namespace tubalis {
namespace {

// Bytes taken from the inflated part per zip_fread and handed to XML_Parse as one chunk.
constexpr std::size_t kChunkBytes = std::size_t{64} << 10;
// The most text a single cell may carry, counted separately for its <v> value and for its inline
// string.
constexpr std::size_t kMaxCellTextBytes = std::size_t{1} << 20;
// These match Excel's own sheet size; kMaxCellFormats caps the <xf> entries kept from <cellXfs>.
constexpr int32_t kMaxSheetRows = 1'048'576;
constexpr int kMaxSheetColumns = 16'384;
constexpr std::size_t kMaxCellFormats = 1'000'000;
// Format numbers Excel gives its built-in formats of a time of day, and of
// a calendar date (22 shows the date and the time).
constexpr int kBuiltinTimeFormats[] = {18, 19, 20, 21, 45, 46, 47};
constexpr int kBuiltinDateFormats[] = {14, 15, 16, 17, 22};

std::string Quoted(std::string_view text) {
  return "„" + std::string(text) + "”";
}

// An empty `end` always matches.
bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() &&
         text.substr(text.size() - end.size()) == end;
}

// The element's or attribute's own name: expat joins a namespace and the
// name with '|', and the prefix a writer chose (x:, s:, none) is gone.
std::string_view LocalName(const XML_Char* name) {
  const std::string_view text(name);
  const std::size_t bar = text.rfind('|');
  // Everything after the last bar, so "ns|sheet" becomes "sheet"; a name without a bar had no
  // namespace and is returned whole.
  return bar == std::string_view::npos ? text : text.substr(bar + 1);
}

// An attribute by its own name: one without a namespace ("r", "t"), or with
// one when `namespaced` (the relationship id "r:id").
const char* Attribute(const XML_Char** attributes, std::string_view name,
                      bool namespaced = false) {
  // Expat passes attributes as a null-terminated array of name, value pairs, so the index steps by
  // two and attributes[i + 1] is the value.
  for (int i = 0; attributes[i] != nullptr; i += 2) {
    const std::string_view full(attributes[i]);
    const bool has_namespace = full.find('|') != std::string_view::npos;
    // The namespace flag must match, so a namespaced r:id is not taken for a plain "id", and the
    // reverse.
    if (has_namespace == namespaced && LocalName(attributes[i]) == name) {
      return attributes[i + 1];
    }
  }
  return nullptr;
}

// Returns "" for a missing attribute, so callers cannot tell a missing attribute from an empty
// one.
std::string AttributeText(const XML_Char** attributes, std::string_view name,
                          bool namespaced = false) {
  const char* value = Attribute(attributes, name, namespaced);
  return value == nullptr ? "" : value;
}

// A whole number of at most 9 digits; nullopt for anything else.
std::optional<int64_t> SmallNumber(std::string_view text) {
  // Nine digits keep the value below 10^9, within int32_t as well. Signs, decimal points and an
  // empty text give nullopt; "012" gives 12.
  if (text.empty() || text.size() > 9) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  return value;
}

// A part's name from a relationship's target, relative to the part that
// holds the relationship ("worksheets/sheet1.xml" from "xl/workbook.xml" is
// "xl/worksheets/sheet1.xml"; "/xl/styles.xml" is absolute).
std::string ResolveTarget(std::string_view source_part,
                          std::string_view target) {
  std::string joined;
  // A leading slash means the target is relative to the archive root; the slash is dropped because
  // ZIP entry names have none.
  if (!target.empty() && target.front() == '/') {
    joined = std::string(target.substr(1));
  } else {
    // Otherwise the target is joined to the source part's directory, which is everything up to and
    // including its last slash. A source with no slash, such as the package root "", adds nothing.
    const std::size_t slash = source_part.rfind('/');
    joined = (slash == std::string_view::npos
                  ? ""
                  : std::string(source_part.substr(0, slash + 1))) +
             std::string(target);
  }
  std::vector<std::string> segments;
  std::size_t begin = 0;
  // Splits on '/' and folds the path. A ".." segment drops the last kept segment but never goes
  // above the root, while "." and empty segments are skipped. Example: "xl/" + "../docProps/x.xml"
  // keeps xl, pops it at "..", then keeps docProps and x.xml, giving "docProps/x.xml".
  while (begin <= joined.size()) {
    std::size_t end = joined.find('/', begin);
    if (end == std::string::npos) end = joined.size();
    const std::string segment = joined.substr(begin, end - begin);
    if (segment == "..") {
      if (!segments.empty()) segments.pop_back();
    } else if (!segment.empty() && segment != ".") {
      segments.push_back(segment);
    }
    begin = end + 1;
  }
  std::string part;
  // Joins the segments with single slashes and no leading slash.
  for (const std::string& segment : segments)
    part += (part.empty() ? "" : "/") + segment;
  return part;
}

// "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels"
std::string RelationshipsPart(std::string_view part) {
  const std::size_t slash = part.rfind('/');
  // The offset where the file name starts. A part with no directory gets its .rels at the root:
  // "a.xml" -> "_rels/a.xml.rels".
  const std::size_t name = slash == std::string_view::npos ? 0 : slash + 1;
  return std::string(part.substr(0, name)) + "_rels/" +
         std::string(part.substr(name)) + ".rels";
}

// "PK\3\4", the signature of a ZIP archive's first entry.
bool StartsAsZip(std::string_view bytes) {
  // substr clips shorter input to fewer than four bytes, so a file of under four bytes never
  // matches.
  return bytes.substr(0, 4) == "PK\x03\x04";
}

// Receives the events of one XML part.
class XmlReader {
 public:
  virtual ~XmlReader() = default;
  virtual void Start(std::string_view name, const XML_Char** attributes) = 0;
  virtual void End(std::string_view name) = 0;
  // Expat may deliver one text node in several calls, so readers append to what they already have
  // rather than assign.
  virtual void Text(std::string_view) {}
  // Set by a reader that needs no more of its part.
  bool done = false;
};

// One ParseState lives on the stack of each Parse call, and expat's user data points at it.
// Through it the callbacks reach the reader and the parser they must stop, keep the first
// exception, and name the part and file in the DOCTYPE message.
struct ParseState {
  XmlReader* reader;
  XML_Parser parser;
  std::exception_ptr error;
  std::string part;
  std::string file;
};

// Expat is C: an exception must not pass through it. It is kept, the parser
// stopped, and the exception thrown again once XML_Parse has returned.
template <class F>
void Guarded(void* data, F&& f) {
  auto* state = static_cast<ParseState*>(data);
  // Once there is an error or the reader is done, later events are ignored.
  if (state->error || state->reader->done) return;
  try {
    f(*state->reader);
  } catch (...) {
    state->error = std::current_exception();
  }
  // Stopping non-resumably makes XML_Parse return XML_STATUS_ERROR; Parse then tells the cases
  // apart by state.error and reader.done.
  if (state->error || state->reader->done)
    XML_StopParser(state->parser, XML_FALSE);
}

void XMLCALL OnStart(void* data, const XML_Char* name,
                     const XML_Char** attributes) {
  Guarded(data, [&](XmlReader& reader) {
    reader.Start(LocalName(name), attributes);
  });
}
void XMLCALL OnEnd(void* data, const XML_Char* name) {
  Guarded(data, [&](XmlReader& reader) { reader.End(LocalName(name)); });
}
// `length` is expat's byte count for the run, which is not null-terminated.
void XMLCALL OnText(void* data, const XML_Char* text, int length) {
  Guarded(data, [&](XmlReader& reader) {
    reader.Text(std::string_view(text, static_cast<std::size_t>(length)));
  });
}
void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*,
                       const XML_Char*, int) {
  auto* state = static_cast<ParseState*>(data);
  // Only the first error is kept, so a DOCTYPE met after a reader's exception does not replace
  // that exception. The parser is stopped either way, whichever reader is running.
  if (!state->error) {
    state->error = std::make_exception_ptr(TallyError(
        "Plik " + state->file + " nie jest poprawnym plikiem XLSX: część " +
        state->part + " ma deklarację DOCTYPE, której skoroszyt nie zawiera."));
  }
  XML_StopParser(state->parser, XML_FALSE);
}

// These deleters free the parser and close the entry on every way out of Parse, thrown exceptions
// included.
struct ParserFree {
  void operator()(XML_ParserStruct* parser) const { XML_ParserFree(parser); }
};
struct FileClose {
  // Holds zip_fclose as a pointer taken from the loaded library's function table.
  decltype(&::zip_fclose) close;
  void operator()(zip_file_t* file) const { close(file); }
};

// libzip's functions, the library loaded by the first XLSX tally.
const ZipFunctions& LibZip(const std::string& file) {
  const ZipLibrary& library = TheZipLibrary();
  // A non-empty failure means the library could not be loaded, and each XLSX read then throws with
  // that text.
  if (!library.failure.empty()) {
    throw TallyError("Nie można odczytać pliku " + file + ": " +
                     library.failure + ".");
  }
  return library.functions;
}

// The workbook's ZIP archive.
class Archive {
 public:
  // Takes over `stream` (closed with the archive, or at once on failure).
  // `starts_as_zip`: the file begins with a ZIP entry's signature.
  Archive(const ZipFunctions& libzip, std::FILE* stream, bool starts_as_zip,
          const std::string& file)
      : libzip_(libzip), file_(file), starts_as_zip_(starts_as_zip) {
    // Initialised before either libzip call can fill it; Open reads the resulting code from it.
    zip_error_t error;
    libzip_.zip_error_init(&error);
    zip_source_t* source =
        libzip_.zip_source_filep_create(stream, 0, -1, &error);
    // No source took over the stream, so it is closed here. Open with a null source always throws,
    // so the call after it is never reached on this path.
    if (source == nullptr) {
      std::fclose(stream);
      Open(nullptr, error);
    }
    Open(source, error);
  }
  Archive(const ZipFunctions& libzip, std::string_view bytes,
          const std::string& file)
      : libzip_(libzip), file_(file), starts_as_zip_(StartsAsZip(bytes)) {
    zip_error_t error;
    libzip_.zip_error_init(&error);
    Open(libzip_.zip_source_buffer_create(bytes.data(), bytes.size(), 0,
                                          &error),
         error);
  }
  // Reached only with an open archive: a failed Open throws from the constructor, so the
  // destructor does not run. zip_discard closes the archive without writing anything back.
  ~Archive() { libzip_.zip_discard(zip_); }
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  const std::string& file() const { return file_; }

  bool Has(const std::string& part) const {
    // Names match case-insensitively here and in Parse, so "XL/Workbook.xml" finds
    // "xl/workbook.xml".
    return libzip_.zip_name_locate(zip_, part.c_str(), ZIP_FL_NOCASE) >= 0;
  }

  // Streams the part through `reader` until its end or until the reader is
  // done.
  void Parse(const std::string& part, XmlReader& reader) const {
    const zip_int64_t index =
        libzip_.zip_name_locate(zip_, part.c_str(), ZIP_FL_NOCASE);
    if (index < 0) Fail("w archiwum brak części " + part);
    const std::unique_ptr<zip_file_t, FileClose> entry(
        libzip_.zip_fopen_index(zip_, static_cast<zip_uint64_t>(index), 0),
        FileClose{libzip_.zip_fclose});
    if (!entry) FailZip(part, libzip_.zip_get_error(zip_));
    // '|' is the separator that LocalName and Attribute split names on.
    const std::unique_ptr<XML_ParserStruct, ParserFree> parser(
        XML_ParserCreateNS(nullptr, '|'));
    if (!parser)
      throw TallyError("Brak pamięci na odczyt pliku " + file_ + ".");
    ParseState state{&reader, parser.get(), nullptr, part, file_};
    XML_SetUserData(parser.get(), &state);
    XML_SetElementHandler(parser.get(), OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser.get(), OnText);
    XML_SetStartDoctypeDeclHandler(parser.get(), OnDoctype);
    std::vector<char> buffer(kChunkBytes);
    // Counts inflated bytes, so a small archive that inflates past kMaxXmlPartBytes is refused
    // before the over-limit chunk is parsed.
    std::uint64_t total = 0;
    for (;;) {
      const zip_int64_t got =
          libzip_.zip_fread(entry.get(), buffer.data(), buffer.size());
      if (got < 0) FailZip(part, libzip_.zip_file_get_error(entry.get()));
      total += static_cast<std::uint64_t>(got);
      if (total > kMaxXmlPartBytes) {
        Fail("część " + part + " rozpakowuje się do ponad " +
             std::to_string(kMaxXmlPartBytes >> 20) +
             " MiB; to nie jest raport inspekcji");
      }
      // zip_fread returns 0 at the end of the entry. That empty chunk is passed as final so that
      // expat checks the document is complete.
      const bool last = got == 0;
      if (XML_Parse(parser.get(), buffer.data(), static_cast<int>(got), last) ==
          XML_STATUS_ERROR) {
        // The order matters. A kept exception (from the reader or from a DOCTYPE) is rethrown
        // first. A reader that stopped on purpose ends the part quietly. Only what remains is
        // expat's own XML fault, shown with its line and a 1-based column, since expat counts
        // columns from 0.
        if (state.error) std::rethrow_exception(state.error);
        if (reader.done) return;
        const XML_Parser p = parser.get();
        Fail("część " + part + " ma uszkodzony XML (wiersz " +
             std::to_string(XML_GetCurrentLineNumber(p)) + ", znak " +
             std::to_string(XML_GetCurrentColumnNumber(p) + 1) + ": " +
             XML_ErrorString(XML_GetErrorCode(p)) + ")");
      }
      if (last) return;
    }
  }

  // Public, so that the readers and functions holding an Archive report faults in the same
  // wording.
  [[noreturn]] void Fail(const std::string& cause) const {
    throw TallyError("Plik " + file_ +
                     " nie jest poprawnym plikiem XLSX: " + cause + ".");
  }

 private:
  // Opens the archive from `source` (freed on failure); `error` holds the
  // failure to create a null `source`.
  void Open(zip_source_t* source, zip_error_t& error) {
    if (source != nullptr) {
      zip_ = libzip_.zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS,
                                          &error);
      // The source is freed here only on failure; once zip_open_from_source succeeds, the archive
      // owns it.
      if (zip_ == nullptr) libzip_.zip_source_free(source);
    }
    // Read before fini. When `source` was null, `error` still holds what creating the source
    // reported.
    const int code = libzip_.zip_error_code_zip(&error);
    libzip_.zip_error_fini(&error);
    if (zip_ == nullptr) FailOpen(code);
  }

  [[noreturn]] void FailOpen(int code) const {
    // Without its directory at the end, a cut archive is "no ZIP" to
    // libzip; its first entry's signature tells it from another file.
    if (code == ZIP_ER_NOZIP && !starts_as_zip_) {
      Fail(
          "to nie jest archiwum ZIP, a skoroszyt XLSX nim jest (skoroszyt "
          "chroniony "
          "hasłem lub w starym formacie XLS trzeba zapisać ponownie jako "
          "XLSX)");
    }
    // Once the signature has been seen, "no ZIP" means a truncated file, so it joins
    // inconsistency, early end and CRC faults as damage.
    if (code == ZIP_ER_NOZIP || code == ZIP_ER_INCONS || code == ZIP_ER_EOF ||
        code == ZIP_ER_CRC) {
      Fail("archiwum ZIP jest uszkodzone lub niekompletne");
    }
    // Failures to open or read concern the file rather than its format, so they get the plain
    // "cannot read" message with libzip's own text.
    if (code == ZIP_ER_OPEN || code == ZIP_ER_READ) {
      zip_error_t error;
      libzip_.zip_error_init_with_code(&error, code);
      const std::string reason = libzip_.zip_error_strerror(&error);
      libzip_.zip_error_fini(&error);
      throw TallyError("Nie można odczytać pliku " + file_ + ": " + reason +
                       ".");
    }
    zip_error_t error;
    libzip_.zip_error_init_with_code(&error, code);
    const std::string reason = libzip_.zip_error_strerror(&error);
    libzip_.zip_error_fini(&error);
    Fail("archiwum ZIP nie daje się otworzyć (" + reason + ")");
  }

  [[noreturn]] void FailZip(const std::string& part, zip_error_t* error) const {
    Fail("archiwum ZIP jest uszkodzone: części " + part +
         " nie da się rozpakować (" + libzip_.zip_error_strerror(error) +
         ")");
  }

  // Held by reference; LibZip returns it from the library object.
  const ZipFunctions& libzip_;
  std::string file_;
  bool starts_as_zip_;
  // Set by Open, and never null once the constructor has returned.
  zip_t* zip_ = nullptr;
};

struct Relationship {
  std::string id;
  std::string type;
  std::string target;
};

// Collects each internal Relationship of a .rels part in document order. Relationships with
// TargetMode External are skipped, since they name no part of the archive.
class RelationshipsReader : public XmlReader {
 public:
  void Start(std::string_view name, const XML_Char** attributes) override {
    if (name != "Relationship") return;
    if (AttributeText(attributes, "TargetMode") == "External") return;
    relationships.push_back({AttributeText(attributes, "Id"),
                             AttributeText(attributes, "Type"),
                             AttributeText(attributes, "Target")});
  }
  void End(std::string_view) override {}

  // The first relationship whose type ends in `/kind`.
  const Relationship* OfType(std::string_view kind) const {
    for (const Relationship& r : relationships) {
      // Matching the "/kind" suffix keeps "styles" from matching a type ending in
      // ".../stylesWithEffects".
      if (EndsWith(r.type, "/" + std::string(kind))) return &r;
    }
    return nullptr;
  }
  const Relationship* WithId(std::string_view id) const {
    for (const Relationship& r : relationships) {
      if (r.id == id) return &r;
    }
    return nullptr;
  }

  std::vector<Relationship> relationships;
};

struct SheetEntry {
  std::string name;
  std::string relationship;
};

// Lists the <sheet> elements in workbook order with their names and relationship ids. The id is
// namespaced (r:id), hence the true flag.
class WorkbookReader : public XmlReader {
 public:
  void Start(std::string_view name, const XML_Char** attributes) override {
    if (name != "sheet") return;
    sheets.push_back({AttributeText(attributes, "name"),
                      AttributeText(attributes, "id", true)});
  }
  void End(std::string_view) override {}

  std::vector<SheetEntry> sheets;
};

// The text of each shared string: its <t> runs, without the phonetic runs
// (<rPh>) that East Asian sheets add.
class SharedStringsReader : public XmlReader {
 public:
  explicit SharedStringsReader(const Archive& archive) : archive_(archive) {}

  void Start(std::string_view name, const XML_Char**) override {
    if (name == "si") {
      in_item_ = true;
      current_.clear();
    } else if (name == "rPh") {
      ++phonetic_;
    } else if (name == "t") {
      // A <t> counts only inside an <si> and outside every <rPh>. The several runs of rich text
      // are joined into one string.
      in_text_ = in_item_ && phonetic_ == 0;
    }
  }
  void End(std::string_view name) override {
    if (name == "si") {
      in_item_ = false;
      // Each <si> adds exactly one entry, even an empty one, so a cell's index equals its position
      // in `strings`.
      strings.push_back(std::move(current_));
      current_.clear();
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "t") {
      in_text_ = false;
    }
  }
  void Text(std::string_view text) override {
    if (!in_text_) return;
    total_ += text.size();
    // The total runs across all strings, not per string.
    if (total_ > kMaxSharedStringBytes) {
      archive_.Fail("teksty skoroszytu zajmują ponad " +
                    std::to_string(kMaxSharedStringBytes >> 20) + " MiB");
    }
    current_ += text;
  }

  std::vector<std::string> strings;

 private:
  const Archive& archive_;
  bool in_item_ = false;
  bool in_text_ = false;
  int phonetic_ = 0;
  std::string current_;
  std::uint64_t total_ = 0;
};

// Whether a custom number format shows a time of day: it has an hour,
// outside quoted text and outside brackets other than elapsed time ([h]).
bool IsTimeFormat(std::string_view code) {
  bool quoted = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    // A quote toggles quoted text, and nothing between quotes counts.
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '\\') {
      ++i;
    } else if (c == '[') {
      // A bracket without its closing ']' makes the code no time format.
      const std::size_t close = code.find(']', i);
      if (close == std::string_view::npos) return false;
      const std::string_view inside = code.substr(i + 1, close - i - 1);
      // Elapsed hours such as "[h]:mm" or "[hh]" count as time, while "[Red]" and "[$-415]" are
      // skipped whole.
      if (!inside.empty() && (inside[0] == 'h' || inside[0] == 'H'))
        return true;
      i = close;
    } else if (c == 'h' || c == 'H') {
      return true;
    }
  }
  return false;
}

// Whether a custom number format shows a calendar date: it has a day or a
// year, outside quoted text and brackets ("[$-415]", "[Red]"). A month
// alone ("mm") may be minutes, so it does not decide.
bool IsDateFormat(std::string_view code) {
  bool quoted = false;
  for (std::size_t i = 0; i < code.size(); ++i) {
    const char c = code[i];
    if (c == '"') {
      quoted = !quoted;
    } else if (quoted) {
      continue;
    } else if (c == '\\') {
      ++i;
    } else if (c == '[') {
      const std::size_t close = code.find(']', i);
      if (close == std::string_view::npos) return false;
      i = close;
    } else if (c == 'd' || c == 'D' || c == 'y' || c == 'Y') {
      return true;
    }
  }
  return false;
}

// The cell formats (<cellXfs>) and whether each shows a time of day or a
// calendar date.
class StylesReader : public XmlReader {
 public:
  explicit StylesReader(const Archive& archive) : archive_(archive) {}

  void Start(std::string_view name, const XML_Char** attributes) override {
    if (name == "numFmt") {
      // A custom format is recorded under its id. A later numFmt with the same id overwrites the
      // earlier one.
      const auto id = SmallNumber(AttributeText(attributes, "numFmtId"));
      if (id) {
        const std::string code = AttributeText(attributes, "formatCode");
        custom_time_[*id] = IsTimeFormat(code);
        custom_date_[*id] = IsDateFormat(code);
      }
    } else if (name == "cellXfs") {
      in_cell_formats_ = true;
    } else if (name == "xf" && in_cell_formats_) {
      if (formats_.size() >= kMaxCellFormats)
        archive_.Fail("za wiele formatów komórek");
      // An entry's position is the style index a cell's "s" attribute gives. A missing or
      // unreadable numFmtId is taken as 0, which is in neither built-in list.
      formats_.push_back(
          SmallNumber(AttributeText(attributes, "numFmtId")).value_or(0));
    }
  }
  void End(std::string_view name) override {
    if (name == "cellXfs") in_cell_formats_ = false;
  }

  // A custom format overrides the built-in meaning of its id; otherwise the built-in list decides.
  // Example: a style with numFmtId 165 and code "hh:mm" is a time, and one with id 20 and no
  // custom entry is a time from the list.
  std::vector<bool> TimeStyles() const {
    std::vector<bool> time(formats_.size());
    for (std::size_t i = 0; i < formats_.size(); ++i) {
      const int64_t id = formats_[i];
      const auto custom = custom_time_.find(id);
      bool builtin = false;
      for (int t : kBuiltinTimeFormats) builtin = builtin || id == t;
      time[i] = custom != custom_time_.end() ? custom->second : builtin;
    }
    return time;
  }

  std::vector<bool> DateStyles() const {
    std::vector<bool> date(formats_.size());
    for (std::size_t i = 0; i < formats_.size(); ++i) {
      const int64_t id = formats_[i];
      const auto custom = custom_date_.find(id);
      bool builtin = false;
      for (int d : kBuiltinDateFormats) builtin = builtin || id == d;
      date[i] = custom != custom_date_.end() ? custom->second : builtin;
    }
    return date;
  }

 private:
  const Archive& archive_;
  bool in_cell_formats_ = false;
  std::vector<int64_t> formats_;
  std::unordered_map<int64_t, bool> custom_time_;
  std::unordered_map<int64_t, bool> custom_date_;
};

// Column index of a cell reference: "G12" -> 6; nullopt when malformed.
std::optional<int> ColumnOfReference(std::string_view reference) {
  int column = 0;
  std::size_t i = 0;
  // Reads letters as base-26 digits with A as 1, case-insensitively. A fourth letter is read only
  // so that the i > 3 test rejects it. Example: "G" -> 7 -> 6, "XFD" -> 16384 -> 16383 is
  // accepted, and "XFE" -> 16385 is refused.
  while (i < reference.size() && i < 4) {
    const char c = reference[i];
    const char upper =
        c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    if (upper < 'A' || upper > 'Z') break;
    column = column * 26 + (upper - 'A' + 1);
    ++i;
  }
  if (i == 0 || i > 3 || column > kMaxSheetColumns) return std::nullopt;
  const std::string_view row = reference.substr(i);
  // The row part may be empty or up to nine digits.
  if (!row.empty() && !SmallNumber(row)) return std::nullopt;
  return column - 1;
}

// The rows of one worksheet, handed to their reader as they are read.
class SheetReader : public XmlReader {
 public:
  // The string and style vectors are held by reference and must outlive the reader; ReadWorkbook
  // keeps them alive across Parse.
  SheetReader(TableRows& rows, const std::vector<std::string>& strings,
              const std::vector<bool>& time_styles,
              const std::vector<bool>& date_styles, std::string where)
      : rows_(rows),
        strings_(strings),
        time_styles_(time_styles),
        date_styles_(date_styles),
        where_(std::move(where)) {}

  void Start(std::string_view name, const XML_Char** attributes) override {
    if (name == "row") {
      StartRow(attributes);
    } else if (name == "c" && in_row_) {
      StartCell(attributes);
    } else if (name == "v" && in_cell_) {
      in_value_ = true;
    } else if (name == "is" && in_cell_) {
      in_inline_ = true;
    } else if (name == "rPh") {
      ++phonetic_;
    } else if (name == "t" && in_inline_) {
      in_inline_text_ = phonetic_ == 0;
    }
  }

  void End(std::string_view name) override {
    if (name == "row" && in_row_) {
      in_row_ = false;
      // Hands the finished row to the rows object. A false answer sets `done`, which stops the
      // part, and Parse then returns normally.
      done = !rows_.Row(row_, cells_);
    } else if (name == "c" && in_cell_) {
      EndCell();
    } else if (name == "v") {
      in_value_ = false;
    } else if (name == "is") {
      in_inline_ = false;
    } else if (name == "rPh") {
      --phonetic_;
    } else if (name == "t") {
      in_inline_text_ = false;
    }
  }

  void Text(std::string_view text) override {
    std::string* target =
        in_value_ ? &value_ : (in_inline_text_ ? &inline_ : nullptr);
    if (target == nullptr) return;
    // Text arrives in pieces, so the limit is checked on the running total.
    if (target->size() + text.size() > kMaxCellTextBytes) {
      Fail(row_, "komórka " + Quoted(reference_) + " ma ponad " +
                     std::to_string(kMaxCellTextBytes >> 20) + " MiB tekstu");
    }
    *target += text;
  }

 private:
  void StartRow(const XML_Char** attributes) {
    const char* r = Attribute(attributes, "r");
    // A row without "r" follows the previous one.
    int64_t number = row_ + 1;
    if (r != nullptr) {
      const auto given = SmallNumber(r);
      if (!given)
        Fail(row_ + 1, "numer wiersza " + Quoted(r) + " jest niepoprawny");
      number = *given;
    }
    // Row numbers must rise strictly and stay within kMaxSheetRows. Row 5 after row 5 fails, while
    // row 9 after row 5 is accepted and rows 6 to 8 are simply absent.
    if (number <= row_ || number > kMaxSheetRows) {
      // Clipped to kMaxSheetRows so that the row fits int32_t.
      Fail(static_cast<int32_t>(std::min<int64_t>(number, kMaxSheetRows)),
           "wiersze arkusza nie idą po kolei (wiersz " +
               std::to_string(number) + " po wierszu " + std::to_string(row_) +
               ")");
    }
    row_ = static_cast<int32_t>(number);
    in_row_ = true;
    // -1, so that a first cell without "r" lands in column 0.
    column_ = -1;
    cells_.clear();
  }

  void StartCell(const XML_Char** attributes) {
    const char* r = Attribute(attributes, "r");
    // The reference as written, kept for messages; it is empty when the cell has none.
    reference_ = r == nullptr ? "" : r;
    if (r != nullptr) {
      const auto column = ColumnOfReference(r);
      if (!column)
        Fail(row_, "adres komórki " + Quoted(r) + " jest niepoprawny");
      // A given reference may jump ahead or go back. EndCell accepts going back only onto a column
      // that is still empty.
      column_ = *column;
    } else {
      ++column_;
      if (column_ >= kMaxSheetColumns) Fail(row_, "wiersz ma za wiele komórek");
    }
    type_ = AttributeText(attributes, "t");
    const auto style = SmallNumber(AttributeText(attributes, "s"));
    // A missing style, or one outside the vectors, marks the cell as neither a time nor a date.
    time_ = style && static_cast<std::size_t>(*style) < time_styles_.size() &&
            time_styles_[static_cast<std::size_t>(*style)];
    date_ = style && static_cast<std::size_t>(*style) < date_styles_.size() &&
            date_styles_[static_cast<std::size_t>(*style)];
    value_.clear();
    inline_.clear();
    in_cell_ = true;
  }

  void EndCell() {
    in_cell_ = false;
    TallyCell cell;
    // Emptiness is judged by the text that the type would use: the inline text for inlineStr, the
    // <v> value otherwise.
    if (type_ == "inlineStr" ? inline_.empty() : value_.empty()) {
      // A cell with only a format, or a formula without its value: empty.
    } else if (type_ == "s") {
      const auto index = SmallNumber(value_);
      // The index must name a string that was read; a workbook without shared strings fails any
      // "s" cell here.
      if (!index || static_cast<std::size_t>(*index) >= strings_.size()) {
        Fail(row_, "komórka " + Quoted(reference_) + " wskazuje tekst nr " +
                       Quoted(value_) + ", którego skoroszyt nie ma");
      }
      cell.kind = TallyCell::Kind::kText;
      cell.text = strings_[static_cast<std::size_t>(*index)];
    } else if (type_ == "inlineStr") {
      cell.kind = TallyCell::Kind::kText;
      cell.text = std::move(inline_);
    } else if (type_ == "str" || type_ == "e" || type_ == "d" || type_ == "b") {
      cell.kind = TallyCell::Kind::kText;
      cell.text = std::move(value_);
    } else if (type_.empty() || type_ == "n") {
      cell.kind = TallyCell::Kind::kNumber;
      cell.text = std::move(value_);
      cell.time_format = time_;
      cell.date_format = date_;
    } else {
      Fail(row_, "komórka " + Quoted(reference_) + " ma nieznany typ " +
                     Quoted(type_));
    }
    // An empty shared string leaves the cell empty as well.
    if (cell.text.empty()) cell.kind = TallyCell::Kind::kEmpty;
    const auto column = static_cast<std::size_t>(column_);
    // Grows the row up to the cell's column, filling any gap with default-constructed cells.
    if (column >= cells_.size()) cells_.resize(column + 1);
    // A second non-empty cell in the same column fails, while an empty cell there is overwritten.
    if (cells_[column].kind != TallyCell::Kind::kEmpty) {
      Fail(row_,
           "komórka " + Quoted(reference_) + " występuje w wierszu dwa razy");
    }
    cells_[column] = std::move(cell);
  }

  [[noreturn]] void Fail(int32_t row, const std::string& cause) const {
    // The row also travels with the TallyError, so callers get the sheet row apart from the text.
    throw TallyError(
        where_ + ", wiersz " + std::to_string(row) + ": " + cause + ".", row);
  }

  TableRows& rows_;
  const std::vector<std::string>& strings_;
  const std::vector<bool>& time_styles_;
  const std::vector<bool>& date_styles_;
  const std::string where_;
  std::vector<TallyCell> cells_;
  int32_t row_ = 0;
  int column_ = -1;
  bool in_row_ = false;
  bool in_cell_ = false;
  bool in_value_ = false;
  bool in_inline_ = false;
  bool in_inline_text_ = false;
  int phonetic_ = 0;
  bool time_ = false;
  bool date_ = false;
  std::string reference_;
  std::string type_;
  std::string value_;
  std::string inline_;
};

// The workbook part named by the package's relationships.
std::string WorkbookPart(const Archive& archive) {
  // Used when the package has no _rels/.rels or names no officeDocument in it.
  std::string workbook = "xl/workbook.xml";
  if (archive.Has("_rels/.rels")) {
    RelationshipsReader package;
    archive.Parse("_rels/.rels", package);
    if (const Relationship* office = package.OfType("officeDocument")) {
      // Package relationships are relative to the root, hence the empty source part.
      workbook = ResolveTarget("", office->target);
    }
  }
  if (!archive.Has(workbook)) {
    archive.Fail("w archiwum brak skoroszytu (części " + workbook + ")");
  }
  return workbook;
}

std::unique_ptr<TableRows> ReadWorkbook(const Archive& archive,
                                        const TableRowsFactory& factory) {
  const std::string workbook = WorkbookPart(archive);
  RelationshipsReader relationships;
  const std::string relationships_part = RelationshipsPart(workbook);
  // This part is required, because sheets are reached only through its relationship ids.
  if (!archive.Has(relationships_part)) {
    archive.Fail("w archiwum brak części " + relationships_part +
                 " z listą arkuszy");
  }
  archive.Parse(relationships_part, relationships);
  WorkbookReader book;
  archive.Parse(workbook, book);

  // Shared strings and styles are optional. Without them the vectors are empty, so any "s" cell
  // fails and no number is marked as a time or a date.
  SharedStringsReader strings(archive);
  if (const Relationship* shared = relationships.OfType("sharedStrings")) {
    archive.Parse(ResolveTarget(workbook, shared->target), strings);
  }
  StylesReader styles(archive);
  if (const Relationship* style = relationships.OfType("styles")) {
    archive.Parse(ResolveTarget(workbook, style->target), styles);
  }
  const std::vector<bool> time_styles = styles.TimeStyles();
  const std::vector<bool> date_styles = styles.DateStyles();

  std::unique_ptr<TableRows> best;
  for (const SheetEntry& sheet : book.sheets) {
    const Relationship* target = relationships.WithId(sheet.relationship);
    // A sheet whose id is unknown, or whose type is not a worksheet (a chart sheet, for one), is
    // passed over.
    if (target == nullptr || !EndsWith(target->type, "/worksheet")) continue;
    // Each sheet is read into fresh rows from the factory, named with the file and the sheet.
    std::unique_ptr<TableRows> rows =
        factory(TallySource{archive.file(), sheet.name, true},
                DecimalMarkRule::kFirstDecides);
    SheetReader reader(
        *rows, strings.strings, time_styles, date_styles,
        "Plik " + archive.file() + ", arkusz " + Quoted(sheet.name));
    archive.Parse(ResolveTarget(workbook, target->target), reader);
    if (rows->HeaderFound()) return rows;
    // Only a strictly higher score replaces the kept sheet, so on a tie the earlier sheet stays.
    if (!best || rows->HeaderScore() > best->HeaderScore())
      best = std::move(rows);
  }
  // Reached when no listed sheet is a worksheet.
  if (!best) archive.Fail("skoroszyt nie ma żadnego arkusza z danymi");
  best->ThrowNoHeader();
}

TableRowsFactory TallyFactory(const TallyColumnRules& rules) {
  // `rules` is captured by value, so the factory does not depend on the caller's object.
  return [rules](const TallySource& source, DecimalMarkRule mark_rule) {
    return std::make_unique<TallyRows>(source, mark_rule, rules);
  };
}

TallyContents FinishTally(std::unique_ptr<TableRows> rows) {
  // The cast holds because each caller in this file builds its rows with TallyFactory, which makes
  // only TallyRows.
  return static_cast<TallyRows&>(*rows).Finish();
}

}  // namespace

std::unique_ptr<TableRows> ReadXlsxRows(const std::string& path,
                                        const TableRowsFactory& factory) {
  FileBytes file(path);  // refuses a pipe, a device, a file too large
  const ZipFunctions& libzip = LibZip(path);
  // Reads up to four bytes for the signature check, then rewinds so that libzip reads from the
  // start. A shorter file gives fewer bytes and no match.
  char start[4] = {};
  const std::size_t got = file.Read(start, sizeof start);
  file.Rewind();
  // Release hands the stream to the Archive, which closes it. The temporary Archive lives until
  // ReadWorkbook has returned.
  return ReadWorkbook(
      Archive(libzip, file.Release(), StartsAsZip(std::string_view(start, got)), path),
      factory);
}

std::unique_ptr<TableRows> ReadXlsxRows(std::string_view bytes,
                                        const std::string& file,
                                        const TableRowsFactory& factory) {
  return ReadWorkbook(Archive(LibZip(file), bytes, file), factory);
}

TallyContents ReadXlsxTally(const std::string& path,
                            const TallyColumnRules& rules) {
  return FinishTally(ReadXlsxRows(path, TallyFactory(rules)));
}

TallyContents ReadXlsxTally(std::string_view bytes, const std::string& file,
                            const TallyColumnRules& rules) {
  return FinishTally(ReadXlsxRows(bytes, file, TallyFactory(rules)));
}

}  // namespace tubalis
