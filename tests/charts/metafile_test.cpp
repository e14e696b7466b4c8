/*
 * Checks the bytes that Metafile::SaveToFile writes by parsing them again with a small reader of
 * the 16-bit Windows metafile format: a 22-byte placeable header, an 18-byte metafile header, then
 * records that each start with a 32-bit size in words and a 16-bit function. ReadWmf checks this
 * framing and lists the records, Records filters them by function, and each test reads parameters
 * at a record's offset with the little-endian helpers. SmallDrawing builds one drawing through
 * MetafileCanvas that several tests share. The remaining tests cover object-table reuse,
 * overwriting, error reporting, clamping to 16 bits and stretched replay.
 */
#include "charts/metafile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "chart_testing.h"
#include "common/codepage.h"
#include "common/error.h"

namespace tubalis {
namespace {

using testing::ReadBytes;
using testing::ScratchDir;

// Little-endian: the low byte comes first. Each char is cast to uint8_t so a byte above 127 is not
// sign-extended; bytes D7 CD give 0xCDD7. There is no bounds check, so at + 1 must lie inside b.
uint16_t U16(const std::string& b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) |
                               static_cast<uint8_t>(b[at + 1]) << 8);
}
// Reinterprets the same two bytes as signed, so 0xFFF5 reads as -11.
int16_t S16(const std::string& b, size_t at) {
  return static_cast<int16_t>(U16(b, at));
}
// The low word comes first, so U32 at 0 of D7 CD C6 9A is 0x9AC6CDD7.
uint32_t U32(const std::string& b, size_t at) {
  return U16(b, at) | static_cast<uint32_t>(U16(b, at + 2)) << 16;
}

// Record functions of the 16-bit metafile format.
constexpr uint16_t kEof = 0x0000;
constexpr uint16_t kSetBkColor = 0x0201;
constexpr uint16_t kSetBkMode = 0x0102;
constexpr uint16_t kSetMapMode = 0x0103;
constexpr uint16_t kSetTextAlign = 0x012E;
constexpr uint16_t kSetWindowExt = 0x020C;
constexpr uint16_t kSetWindowOrg = 0x020B;
constexpr uint16_t kLineTo = 0x0213;
constexpr uint16_t kMoveTo = 0x0214;
constexpr uint16_t kEllipse = 0x0418;
constexpr uint16_t kTextOut = 0x0521;
constexpr uint16_t kSelectObject = 0x012D;
constexpr uint16_t kDeleteObject = 0x01F0;
constexpr uint16_t kCreatePen = 0x02FA;
constexpr uint16_t kCreateFont = 0x02FB;
constexpr uint16_t kCreateBrush = 0x02FC;

// offset points past the 6-byte record header, where the parameters begin. words counts that
// header too, so a valid record has at least 3 words.
struct WmfRecord {
  uint16_t function;
  size_t offset;  // of the parameters
  size_t words;   // whole record
};

// Placeable header, metafile header and records, read by the format's own
// rules rather than by the library that wrote them.
struct WmfFile {
  std::string bytes;
  std::vector<WmfRecord> records;
  // Number of object-table slots declared in the metafile header.
  uint16_t objects = 0;
  // Size in words of the largest record, as the header declares it.
  uint32_t max_record = 0;
};

// At least 46 bytes are needed: both headers plus one 3-word end record. A shorter file fails the
// expectation and comes back with no records.
WmfFile ReadWmf(const std::string& path) {
  WmfFile f;
  f.bytes = ReadBytes(path);
  const std::string& b = f.bytes;
  EXPECT_GE(b.size(), 22u + 18u + 6u);
  if (b.size() < 46) return f;
  EXPECT_EQ(U16(b, 22), 1);       // memory metafile
  EXPECT_EQ(U16(b, 24), 9);       // header size in words
  EXPECT_EQ(U16(b, 26), 0x0300);  // version 3.0
  // Size in words of the metafile after the placeable header.
  EXPECT_EQ(U32(b, 28) * 2, b.size() - 22);
  f.objects = U16(b, 32);
  f.max_record = U32(b, 34);
  EXPECT_EQ(U16(b, 38), 0);
  size_t at = 40;
  size_t largest = 0;
  // Stops at a record smaller than 3 words or one that runs past the file, so the offset can never
  // stall or go backwards, and stops after the end record.
  while (at + 6 <= b.size()) {
    const size_t words = U32(b, at);
    const uint16_t function = U16(b, at + 4);
    EXPECT_GE(words, 3u) << "at " << at;
    if (words < 3 || at + words * 2 > b.size()) {
      ADD_FAILURE() << "record at " << at << " runs past the file";
      break;
    }
    largest = std::max(largest, words);
    f.records.push_back({function, at + 6, words});
    at += words * 2;
    if (function == kEof) break;
  }
  // A file cut off before its end record, or carrying bytes after it, leaves at different from the
  // size.
  EXPECT_EQ(at, b.size()) << "the end record must close the file";
  // The end record counts as well when finding the largest record.
  EXPECT_EQ(f.max_record, largest);
  EXPECT_FALSE(f.records.empty());
  if (!f.records.empty()) {
    EXPECT_EQ(f.records.back().function, kEof);
  }
  // And libwmf, an independent reader, takes it as well.
  if (testing::HaveWmf2Svg()) {
    EXPECT_TRUE(testing::ConvertWithWmf2Svg(path)) << path;
  }
  return f;
}

// Keeps the records in file order, so index 0 is the first record of that function.
std::vector<WmfRecord> Records(const WmfFile& f, uint16_t function) {
  std::vector<WmfRecord> found;
  for (const WmfRecord& r : f.records) {
    if (r.function == function) found.push_back(r);
  }
  return found;
}

// Uses two font sizes (the default, then 7), two texts including a Polish one, and a red brush set
// before the text "2" and the ellipse.
Metafile SmallDrawing() {
  Metafile metafile;
  MetafileCanvas canvas(metafile);
  canvas.SetFontName("Arial");
  canvas.SetPenWidth(2);
  canvas.MoveTo(43, 3);
  canvas.LineTo(43, 467);
  canvas.SetPenWidth(1);
  canvas.TextOut(250, 45, Utf8ToCp1250("ciśnienie projektowe: 8,1[MPa]"));
  canvas.SetFontSize(7);
  canvas.SetBrushColor(clRed);
  canvas.TextOut(862, 373, "2");
  canvas.Ellipse(859, 370, 865, 376);
  return metafile;
}

TEST(MetafileFile, BeginsWithThePlaceableHeader) {
  ScratchDir dir;
  const std::string path = dir.File("rura1.wmf");
  SmallDrawing().SaveToFile(path);
  const std::string b = ReadBytes(path);
  ASSERT_GE(b.size(), 22u);
  EXPECT_EQ(U32(b, 0), 0x9AC6CDD7u);
  EXPECT_EQ(U16(b, 4), 0);  // handle
  EXPECT_EQ(S16(b, 6), 0);  // bounding box left, top, right, bottom
  EXPECT_EQ(S16(b, 8), 0);
  EXPECT_EQ(S16(b, 10), 940);
  EXPECT_EQ(S16(b, 12), 550);
  EXPECT_EQ(U16(b, 14), 96);  // units per inch
  EXPECT_EQ(U32(b, 16), 0u);  // reserved
  uint16_t checksum = 0;
  // The checksum is the XOR of the ten 16-bit words in bytes 0 to 19.
  for (size_t at = 0; at < 20; at += 2) checksum ^= U16(b, at);
  EXPECT_EQ(U16(b, 20), checksum);
}

TEST(MetafileFile, SetsUpMappingTextAndBackground) {
  ScratchDir dir;
  const std::string path = dir.File("rura1.wmf");
  SmallDrawing().SaveToFile(path);
  const WmfFile f = ReadWmf(path);

  const std::vector<WmfRecord> ext = Records(f, kSetWindowExt);
  ASSERT_EQ(ext.size(), 1u);
  // The metafile format stores parameters in reverse order, so the window extent gives height 550
  // before width 940.
  EXPECT_EQ(S16(f.bytes, ext[0].offset), 550);  // y first
  EXPECT_EQ(S16(f.bytes, ext[0].offset + 2), 940);
  const std::vector<WmfRecord> org = Records(f, kSetWindowOrg);
  ASSERT_EQ(org.size(), 1u);
  // Both origin words are read as one 32-bit value, which is zero only if x and y are both 0.
  EXPECT_EQ(U32(f.bytes, org[0].offset), 0u);
  ASSERT_EQ(Records(f, kSetMapMode).size(), 1u);
  EXPECT_EQ(U16(f.bytes, Records(f, kSetMapMode)[0].offset), 8);  // anisotropic
  ASSERT_EQ(Records(f, kSetBkMode).size(), 1u);
  EXPECT_EQ(U16(f.bytes, Records(f, kSetBkMode)[0].offset), 2);  // opaque
  ASSERT_EQ(Records(f, kSetTextAlign).size(), 1u);
  EXPECT_EQ(U16(f.bytes, Records(f, kSetTextAlign)[0].offset), 0);  // top left
}

TEST(MetafileFile, WritesFontsTextsAndShapes) {
  ScratchDir dir;
  const std::string path = dir.File("rura1.wmf");
  SmallDrawing().SaveToFile(path);
  const WmfFile f = ReadWmf(path);
  const std::string& b = f.bytes;

  // 8 points then 7 points: heights -11 and -9, Windows-1250 charset.
  const std::vector<WmfRecord> fonts = Records(f, kCreateFont);
  ASSERT_EQ(fonts.size(), 2u);
  for (size_t i = 0; i < fonts.size(); ++i) {
    SCOPED_TRACE(i);
    // Negative heights give the character height in pixels: 8 pt at 96 units per inch is 10.67,
    // which rounds to 11, and 7 pt is 9.33, which rounds to 9. Byte 13 of the font record is the
    // charset, and byte 18 starts the null-terminated face name.
    EXPECT_EQ(S16(b, fonts[i].offset), i == 0 ? -11 : -9);
    EXPECT_EQ(static_cast<uint8_t>(b[fonts[i].offset + 13]), 238);
    EXPECT_EQ(b.substr(fonts[i].offset + 18, 6), std::string("Arial\0", 6));
  }

  // Text: byte count, the Windows-1250 bytes (padded to a word), y, x.
  const std::vector<WmfRecord> texts = Records(f, kTextOut);
  ASSERT_EQ(texts.size(), 2u);
  const std::string header = Utf8ToCp1250("ciśnienie projektowe: 8,1[MPa]");
  ASSERT_EQ(U16(b, texts[0].offset), header.size());
  EXPECT_EQ(b.substr(texts[0].offset + 2, header.size()), header);
  // Text bytes are padded to a whole word, so a 29-byte string occupies 30 and the y coordinate
  // follows at 2 + 30.
  const size_t padded = (header.size() + 1) / 2 * 2;
  EXPECT_EQ(S16(b, texts[0].offset + 2 + padded), 45);
  EXPECT_EQ(S16(b, texts[0].offset + 4 + padded), 250);

  // The red brush is the text background of "2" as well as the fill.
  size_t bk_red = 0, text_two = 0;
  for (size_t i = 0; i < f.records.size(); ++i) {
    const WmfRecord& r = f.records[i];
    // 0x000000FF is a colour value with red in its lowest byte.
    if (r.function == kSetBkColor && U32(b, r.offset) == 0x000000FFu)
      bk_red = i;
    if (r.function == kTextOut && r.offset == texts[1].offset) text_two = i;
  }
  EXPECT_NE(bk_red, 0u);
  EXPECT_LT(bk_red, text_two);

  // Ellipse parameters: bottom, right, top, left.
  const std::vector<WmfRecord> ellipses = Records(f, kEllipse);
  ASSERT_EQ(ellipses.size(), 1u);
  // The ellipse is stored reversed as bottom, right, top, left, from Ellipse(859, 370, 865, 376).
  EXPECT_EQ(S16(b, ellipses[0].offset), 376);
  EXPECT_EQ(S16(b, ellipses[0].offset + 2), 865);
  EXPECT_EQ(S16(b, ellipses[0].offset + 4), 370);
  EXPECT_EQ(S16(b, ellipses[0].offset + 6), 859);
  EXPECT_EQ(Records(f, kMoveTo).size(), 1u);
  EXPECT_EQ(Records(f, kLineTo).size(), 1u);
}

TEST(MetafileFile, ObjectTableStaysSmallOverManyChanges) {
  ScratchDir dir;
  const std::string path = dir.File("rura2.wmf");
  Metafile metafile;
  MetafileCanvas canvas(metafile);
  // Changes the pen, brush and font on each of the 1000 passes, so a writer that never deleted
  // replaced objects would grow its object table far past 4 slots.
  for (int i = 0; i < 1000; ++i) {
    canvas.SetPenStyle(i % 3 == 0 ? TPenStyle::kDot : TPenStyle::kSolid);
    canvas.SetBrushColor(i % 2 == 0 ? clRed : clBlue);
    canvas.SetFontSize(i % 2 == 0 ? 7 : 8);
    canvas.TextOut(i % 900, 100, std::to_string(i));
    canvas.Ellipse(i % 900, 200, i % 900 + 6, 206);
  }
  metafile.SaveToFile(path);
  const WmfFile f = ReadWmf(path);

  // Every replaced pen, brush and font is deleted: one of each alive, and a
  // fourth slot while an object is being replaced.
  EXPECT_LE(f.objects, 4);
  // Creates minus deletes, checked after every record. Three remain live at the end: one pen, one
  // brush and one font.
  int alive = 0;
  for (const WmfRecord& r : f.records) {
    if (r.function == kCreatePen || r.function == kCreateBrush ||
        r.function == kCreateFont) {
      ++alive;
    } else if (r.function == kDeleteObject) {
      --alive;
    } else if (r.function == kSelectObject) {
      // A select must name a slot inside the declared object table.
      EXPECT_LT(U16(f.bytes, r.offset), f.objects);
    }
    EXPECT_LE(alive, 4);
  }
  EXPECT_EQ(alive, 3);
  EXPECT_EQ(Records(f, kEllipse).size(), 1000u);
}

TEST(MetafileFile, OverwritesAnExistingFile) {
  ScratchDir dir;
  const std::string path = dir.File("rura1.wmf");
  // Prefills 100000 bytes. Unless saving truncates, ReadWmf finds trailing bytes and the size
  // check below fails.
  std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
  SmallDrawing().SaveToFile(path);
  const WmfFile f = ReadWmf(path);  // the size in the header is the file's
  EXPECT_LT(f.bytes.size(), 1000u);
}

TEST(MetafileFile, ReportsAFileThatCannotBeCreated) {
  ScratchDir dir;
  // The missing directory component makes creating the file fail.
  const std::string path = dir.File("brak katalogu/rura1.wmf");
  try {
    SmallDrawing().SaveToFile(path);
    FAIL() << "no error";
  } catch (const IoError& e) {
    EXPECT_EQ(std::string(e.what()), "Cannot create file " + path);
  }
}

TEST(MetafileFile, KeepsTextsAndCoordinatesIn16Bits) {
  ScratchDir dir;
  const std::string path = dir.File("rura1.wmf");
  Metafile metafile;
  MetafileCanvas canvas(metafile);
  // Values outside 16 bits are clamped to ±32767 rather than -32768. Stored y-first,
  // MoveTo(-100000, 100000) reads back as 32767, then -32767.
  canvas.MoveTo(-100000, 100000);
  canvas.LineTo(50000, -50000);
  // 40000 bytes do not fit a positive 16-bit count. The test only requires the written count to
  // stay positive, and the empty text must produce no record at all.
  canvas.TextOut(1, 1, std::string(40000, 'a'));
  canvas.TextOut(1, 1, "");
  metafile.SaveToFile(path);
  const WmfFile f = ReadWmf(path);
  ASSERT_EQ(Records(f, kMoveTo).size(), 1u);
  EXPECT_EQ(S16(f.bytes, Records(f, kMoveTo)[0].offset), 32767);  // y
  EXPECT_EQ(S16(f.bytes, Records(f, kMoveTo)[0].offset + 2), -32767);
  EXPECT_EQ(S16(f.bytes, Records(f, kLineTo)[0].offset), -32767);
  EXPECT_EQ(S16(f.bytes, Records(f, kLineTo)[0].offset + 2), 32767);
  const std::vector<WmfRecord> texts = Records(f, kTextOut);
  ASSERT_EQ(texts.size(), 1u);  // the empty text draws nothing
  EXPECT_GT(S16(f.bytes, texts[0].offset), 0);
}

// A target that keeps the calls it receives, and the stretch.
class StretchRecorder : public MetafileCanvas {
 public:
  // Only SetStretch is overridden. Every other call goes to the MetafileCanvas base, so the replay
  // is still recorded into the target metafile.
  explicit StretchRecorder(Metafile& into) : MetafileCanvas(into) {}
  void SetStretch(double x, double y) override {
    sx = x;
    sy = y;
  }
  double sx = 0, sy = 0;
};

TEST(Metafile, PlaysStretchedFromTheInitialState) {
  const Metafile drawing = SmallDrawing();
  Metafile played;
  StretchRecorder target(played);
  // Replaying the 940 by 550 drawing into 470 by 1100 gives stretch factors of 0.5 and 2.0.
  drawing.PlayStretched(target, 470, 1100);
  EXPECT_EQ(target.sx, 0.5);
  EXPECT_EQ(target.sy, 2.0);

  // A replay first sets the six canvas defaults and only then plays the drawing's own primitives,
  // so it does not depend on the target's earlier state.
  std::vector<std::string> expected = {
      "PenWidth 1",       "PenStyle solid", "PenColor black",
      "BrushColor white", "FontName Arial", "FontSize 8",
  };
  for (const std::string& line : testing::Describe(drawing.primitives())) {
    expected.push_back(line);
  }
  EXPECT_EQ(testing::Describe(played.primitives()), expected);
}

}  // namespace
}  // namespace tubalis
