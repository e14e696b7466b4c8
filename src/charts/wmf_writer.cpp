// The only place that knows libUEMF: every record is built by the library,
// checked and appended to its in-memory metafile; the finished metafile is
// written to the file in one checked write.
#include "charts/wmf_writer.h"

#include <uwmf.h>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "charts/metafile.h"
#include "common/error.h"

namespace tubalis {
namespace {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using Record = std::unique_ptr<char, FreeDeleter>;
using FontRecord = std::unique_ptr<U_FONT, FreeDeleter>;

struct TrackDeleter {
  void operator()(WMFTRACK* track) const {
    // Finish closes the file; after a failure before it the file is still
    // open, and wmf_free does not close it.
    if (track->fp != nullptr) std::fclose(track->fp);
    wmf_free(&track);
  }
};
using Track = std::unique_ptr<WMFTRACK, TrackDeleter>;

struct HandlesDeleter {
  void operator()(WMFHANDLES* handles) const { wmf_htable_free(&handles); }
};
using Handles = std::unique_ptr<WMFHANDLES, HandlesDeleter>;

// Texts and coordinates are 16-bit in a Windows Metafile. Chart coordinates
// lie within a few units of the 940 x 550 drawing except for reference
// curves running far off an unusual axis; those are pinned to the edge of
// the 16-bit range rather than wrapped around to the opposite side.
int16_t To16(int v) {
  return static_cast<int16_t>(std::clamp(v, INT16_MIN + 1, INT16_MAX));
}

U_POINT16 Point(int x, int y) { return point16_set(To16(x), To16(y)); }

U_RECT16 Box(int x1, int y1, int x2, int y2) {
  return U_RECT16_set(Point(x1, y1), Point(x2, y2));
}

U_COLORREF ColorRef(TColor c) { return U_RGB(c.r, c.g, c.b); }

// A face name fills at most 32 bytes with its terminating zero.
constexpr size_t kMaxFaceName = 31;
// A text record counts its bytes in a signed 16-bit field.
constexpr size_t kMaxTextBytes = 32000;

struct PenState {
  int width;
  TPenStyle style;
  TColor color;
  friend bool operator==(const PenState&, const PenState&) = default;
};

struct FontState {
  std::string name;
  int points;
  friend bool operator==(const FontState&, const FontState&) = default;
};

// One selected GDI object of a kind, with the state it was created for.
template <class State>
struct Selected {
  std::optional<State> state;
  uint32_t handle = 0;
};

class WmfWriter {
 public:
  explicit WmfWriter(const std::string& path);
  void Begin();
  void Draw(const Primitive& p);
  void Finish();

 private:
  void Append(char* raw, const char* record_name);
  // Creates the object with `create`, selects it and deletes the one it
  // replaces.
  template <class State, class Create>
  void Replace(Selected<State>& selected, const State& wanted, Create create,
               const char* record_name);
  void UsePen();
  void UseBrush();
  void UseFont();
  void UseBackground();

  const std::string path_;
  Track track_;
  Handles handles_;
  PenState pen_{Metafile::kInitialPenWidth, Metafile::kInitialPenStyle,
                Metafile::kInitialPenColor};
  TColor brush_ = Metafile::kInitialBrushColor;
  FontState font_{Metafile::kInitialFontName, Metafile::kInitialFontPoints};
  Selected<PenState> selected_pen_;
  Selected<TColor> selected_brush_;
  Selected<FontState> selected_font_;
  TColor background_ = Metafile::kInitialBrushColor;
  uint32_t largest_words_ = 0;
};

WmfWriter::WmfWriter(const std::string& path) : path_(path) {
  // The handle table comes first, so that once the file exists nothing can
  // fail before WriteWmfFile is there to remove it again.
  WMFHANDLES* handles = nullptr;
  if (wmf_htable_create(16, 16, &handles) != 0) {
    throw Error("Nie można przygotować tablicy obiektów pliku wykresu " + path +
                ".");
  }
  handles_.reset(handles);

  WMFTRACK* track = nullptr;
  const int started = wmf_start(path.c_str(), 64 * 1024, 64 * 1024, &track);
  if (started == 6) throw IoError("Cannot create file " + path);
  if (started != 0) {
    throw Error("Nie można przygotować pliku wykresu " + path +
                " (wmf_start, kod " + std::to_string(started) + ").");
  }
  track_.reset(track);
}

void WmfWriter::Append(char* raw, const char* record_name) {
  Record record(raw);
  if (!record || wmf_append(reinterpret_cast<U_METARECORD*>(record.get()),
                            track_.get(), 0) != 0) {
    throw Error(std::string("Nie można zapisać rekordu ") + record_name +
                " w pliku wykresu " + path_ + ".");
  }
  largest_words_ = std::max(
      largest_words_,
      U_wmr_size(reinterpret_cast<const U_METARECORD*>(record.get())) / 2);
}

void WmfWriter::Begin() {
  // The drawing's physical size comes from the reference screen: at 96
  // pixels per inch, 940 x 550 pixels are 24871 x 14552 hundredths of a
  // millimetre, which give back exactly 940 x 550 units at 96 units per
  // inch in the placeable header's bounding box.
  U_PAIRF inches{
      static_cast<float>(Metafile::kWidth) / Metafile::kUnitsPerInch,
      static_cast<float>(Metafile::kHeight) / Metafile::kUnitsPerInch};
  Record header(U_WMRHEADER_set(&inches, Metafile::kUnitsPerInch));
  if (!header ||
      wmf_header_append(reinterpret_cast<U_METARECORD*>(header.get()),
                        track_.get(), 0) != 0) {
    throw Error("Nie można zapisać nagłówka pliku wykresu " + path_ + ".");
  }
  Append(U_WMRSETWINDOWORG_set(Point(0, 0)), "U_WMRSETWINDOWORG");
  Append(U_WMRSETWINDOWEXT_set(Point(Metafile::kWidth, Metafile::kHeight)),
         "U_WMRSETWINDOWEXT");
  Append(U_WMRSETMAPMODE_set(U_MM_ANISOTROPIC), "U_WMRSETMAPMODE");
  Append(U_WMRSETBKMODE_set(U_OPAQUE), "U_WMRSETBKMODE");
  Append(U_WMRSETTEXTALIGN_set(U_TA_TOP | U_TA_LEFT | U_TA_NOUPDATECP),
         "U_WMRSETTEXTALIGN");
  Append(U_WMRSETTEXTCOLOR_set(ColorRef(Metafile::kTextColor)),
         "U_WMRSETTEXTCOLOR");
  Append(U_WMRSETBKCOLOR_set(ColorRef(background_)), "U_WMRSETBKCOLOR");
  // A metafile has no stock objects: the initial pen, brush and font are
  // created so that every drawing operation finds its objects selected.
  UsePen();
  UseBrush();
  UseFont();
}

template <class State, class Create>
void WmfWriter::Replace(Selected<State>& selected, const State& wanted,
                        Create create, const char* record_name) {
  uint32_t handle = 0;
  Append(create(&handle), record_name);
  Append(wselectobject_set(handle, handles_.get()), "U_WMRSELECTOBJECT");
  if (selected.state) {
    Append(wdeleteobject_set(&selected.handle, handles_.get()),
           "U_WMRDELETEOBJECT");
  }
  selected.state = wanted;
  selected.handle = handle;
}

void WmfWriter::UsePen() {
  if (selected_pen_.state == pen_) return;
  const uint16_t style = pen_.style == TPenStyle::kDot ? U_PS_DOT : U_PS_SOLID;
  const U_PEN pen = U_PEN_set(style, static_cast<uint16_t>(To16(pen_.width)),
                              ColorRef(pen_.color));
  Replace(
      selected_pen_, pen_,
      [&](uint32_t* handle) {
        return wcreatepenindirect_set(handle, handles_.get(), pen);
      },
      "U_WMRCREATEPENINDIRECT");
}

void WmfWriter::UseBrush() {
  if (selected_brush_.state == brush_) return;
  const U_WLOGBRUSH brush =
      U_WLOGBRUSH_set(U_BS_SOLID, ColorRef(brush_), U_HS_SOLIDCLR);
  Replace(
      selected_brush_, brush_,
      [&](uint32_t* handle) {
        return wcreatebrushindirect_set(handle, handles_.get(), brush);
      },
      "U_WMRCREATEBRUSHINDIRECT");
}

void WmfWriter::UseFont() {
  if (selected_font_.state == font_) return;
  std::string face = font_.name.substr(0, kMaxFaceName);
  // Charset 238 (Windows-1250) makes readers decode the Polish letters of
  // the texts, which are written as their Windows-1250 bytes.
  FontRecord font(
      U_FONT_set(static_cast<int16_t>(-FontHeightForPoints(font_.points)), 0, 0,
                 0, U_FW_NORMAL, 0, 0, 0, U_EASTEUROPE_CHARSET,
                 U_OUT_DEFAULT_PRECIS, U_CLIP_DEFAULT_PRECIS, U_DEFAULT_QUALITY,
                 U_DEFAULT_PITCH | U_FF_DONTCARE, face.data()));
  if (!font) {
    throw Error("Nie można przygotować czcionki pliku wykresu " + path_ + ".");
  }
  Replace(
      selected_font_, font_,
      [&](uint32_t* handle) {
        return wcreatefontindirect_set(handle, handles_.get(), font.get());
      },
      "U_WMRCREATEFONTINDIRECT");
}

// Text backgrounds and the gaps of dotted lines take the brush colour.
void WmfWriter::UseBackground() {
  if (background_ == brush_) return;
  Append(U_WMRSETBKCOLOR_set(ColorRef(brush_)), "U_WMRSETBKCOLOR");
  background_ = brush_;
}

void WmfWriter::Draw(const Primitive& p) {
  using Op = Primitive::Op;
  switch (p.op) {
    case Op::kPenWidth:
      pen_.width = p.x1;
      break;
    case Op::kPenStyle:
      pen_.style = p.style;
      break;
    case Op::kPenColor:
      pen_.color = p.color;
      break;
    case Op::kBrushColor:
      brush_ = p.color;
      break;
    case Op::kFontName:
      font_.name = p.text;
      break;
    case Op::kFontSize:
      font_.points = p.x1;
      break;
    case Op::kMoveTo:
      Append(U_WMRMOVETO_set(Point(p.x1, p.y1)), "U_WMRMOVETO");
      break;
    case Op::kLineTo:
      UsePen();
      UseBackground();
      Append(U_WMRLINETO_set(Point(p.x1, p.y1)), "U_WMRLINETO");
      break;
    case Op::kTextOut: {
      // An empty text draws nothing, not even its background.
      if (p.text.empty()) break;
      UseFont();
      UseBackground();
      std::string text = p.text.substr(0, kMaxTextBytes);
      Append(U_WMRTEXTOUT_set(Point(p.x1, p.y1), text.data()), "U_WMRTEXTOUT");
      break;
    }
    case Op::kEllipse:
      UsePen();
      UseBrush();
      UseBackground();
      Append(U_WMRELLIPSE_set(Box(p.x1, p.y1, p.x2, p.y2)), "U_WMRELLIPSE");
      break;
    case Op::kRectangle:
      UsePen();
      UseBrush();
      UseBackground();
      Append(U_WMRRECTANGLE_set(Box(p.x1, p.y1, p.x2, p.y2)), "U_WMRRECTANGLE");
      break;
  }
}

void WmfWriter::Finish() {
  Append(U_WMREOF_set(), "U_WMREOF");
  // The header's sizes describe the metafile proper, which follows the
  // 22-byte placeable header: readers strip that header and hand the rest
  // to the metafile player, which must find its own length there. The
  // object count is the most table slots in use at one time.
  static_assert(std::endian::native == std::endian::little,
                "metafile fields are written in the host's byte order");
  char* header = track_->buf + U_SIZE_WMRPLACEABLE;
  const uint32_t size_words =
      static_cast<uint32_t>((track_->used - U_SIZE_WMRPLACEABLE) / 2);
  const uint16_t objects = static_cast<uint16_t>(handles_->peak);
  std::memcpy(header + offsetof(U_WMRHEADER, Sizew), &size_words, 4);
  std::memcpy(header + offsetof(U_WMRHEADER, maxSize), &largest_words_, 4);
  std::memcpy(header + offsetof(U_WMRHEADER, nObjects), &objects, 2);
  // Releases the library's record-property table, built on the first append.
  U_wmr_properties(U_WMR_INVALID);

  std::FILE* file = track_->fp;
  track_->fp = nullptr;
  const bool written = std::fwrite(track_->buf, track_->used, 1, file) == 1;
  const bool closed = std::fclose(file) == 0;
  if (!written || !closed) {
    throw IoError("Nie można zapisać pliku wykresu " + path_ + ".");
  }
}

}  // namespace

void WriteWmfFile(const Metafile& metafile, const std::string& path) {
  // Outside the try: a file that could not be created (an existing one
  // without write permission, say) must not be removed.
  WmfWriter writer(path);
  try {
    writer.Begin();
    for (const Primitive& p : metafile.primitives()) writer.Draw(p);
    writer.Finish();
  } catch (...) {
    // The file was created empty when the writer started; a half-built
    // chart is worse than none.
    std::remove(path.c_str());
    throw;
  }
}

}  // namespace tubalis
