// Shared pieces of the chart tests: a scratch directory, a view that keeps
// what it was shown, a readable form of recorded primitives, and the
// independent metafile reader wmf2svg.
#ifndef TUBALIS_TESTS_CHARTS_CHART_TESTING_H_
#define TUBALIS_TESTS_CHARTS_CHART_TESTING_H_

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "charts/chart_view.h"
#include "charts/metafile.h"

namespace tubalis::testing {

// A fresh directory under the test temp dir, removed with everything in it.
class ScratchDir {
 public:
  // mkdtemp replaces the trailing six X's in place, so the pattern becomes the real directory
  // path. If it fails, the test is marked failed but keeps running, and path_ holds the pattern
  // with its X's still in it.
  ScratchDir() {
    std::string pattern = ::testing::TempDir() + "charts_XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
      ADD_FAILURE() << "mkdtemp failed";
    }
    path_ = pattern;
  }
  // The error_code overload of remove_all reports failure through the code instead of throwing, so
  // a cleanup error cannot throw out of the destructor.
  ~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  // Joins with '/' and does not touch the disk, so tests can also name files and subdirectories
  // that do not exist yet.
  std::string File(const std::string& name) const { return path_ + "/" + name; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Counts Clear and Show calls so tests can tell whether a chart was shown after it was saved. It
// keeps a copy of the primitives from the latest Show only.
class RecordingView : public ChartView {
 public:
  void Clear() override { ++clears; }
  void Show(const Metafile& metafile) override {
    ++shows;
    shown = metafile.primitives();
  }
  int clears = 0;
  int shows = 0;
  std::vector<Primitive> shown;
};

// The five named colours are compared first. Any other colour is spelled out as rgb(r,g,b), so an
// unexpected colour still shows up readably in a failing comparison.
inline std::string ColorName(TColor c) {
  if (c == clBlack) return "black";
  if (c == clWhite) return "white";
  if (c == clBlue) return "blue";
  if (c == clRed) return "red";
  if (c == clGreen) return "green";
  return "rgb(" + std::to_string(c.r) + "," + std::to_string(c.g) + "," +
         std::to_string(c.b) + ")";
}

// One line per primitive, e.g. "TextOut 14 462 0,7" or "Ellipse 114 72 120 78".
inline std::string Describe(const Primitive& p) {
  using Op = Primitive::Op;
  // Both lambdas capture p by reference. xy gives the first corner or point, and box adds the
  // second corner for shapes.
  auto xy = [&] { return std::to_string(p.x1) + " " + std::to_string(p.y1); };
  auto box = [&] {
    return xy() + " " + std::to_string(p.x2) + " " + std::to_string(p.y2);
  };
  // Every op has a case, so the "?" after the switch is reached only by a value outside the
  // enumeration.
  switch (p.op) {
    case Op::kPenWidth:
      return "PenWidth " + std::to_string(p.x1);
    // Any style other than kDot is described as solid.
    case Op::kPenStyle:
      return std::string("PenStyle ") +
             (p.style == TPenStyle::kDot ? "dot" : "solid");
    case Op::kPenColor:
      return "PenColor " + ColorName(p.color);
    case Op::kBrushColor:
      return "BrushColor " + ColorName(p.color);
    case Op::kFontName:
      return "FontName " + p.text;
    case Op::kFontSize:
      return "FontSize " + std::to_string(p.x1);
    case Op::kMoveTo:
      return "MoveTo " + xy();
    case Op::kLineTo:
      return "LineTo " + xy();
    case Op::kTextOut:
      return "TextOut " + xy() + " " + p.text;
    case Op::kEllipse:
      return "Ellipse " + box();
    case Op::kRectangle:
      return "Rectangle " + box();
  }
  return "?";
}

inline std::vector<std::string> Describe(const std::vector<Primitive>& list) {
  std::vector<std::string> lines;
  for (const Primitive& p : list) lines.push_back(Describe(p));
  return lines;
}

// Binary mode keeps the bytes exactly as written. A file that cannot be opened yields an empty
// string rather than an error.
inline std::string ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Asks the shell whether wmf2svg is on the PATH; exit status zero means it is. The check is run
// again on every call.
inline bool HaveWmf2Svg() {
  return std::system("command -v wmf2svg >/dev/null 2>&1") == 0;
}

// The SVG that wmf2svg (libwmf, an independent reader) makes of a metafile;
// nullopt when it refuses the file.
inline std::optional<std::string> ConvertWithWmf2Svg(const std::string& wmf) {
  // The SVG is written beside the metafile, so inside a ScratchDir it is removed along with the
  // directory.
  const std::string svg = wmf + ".svg";
  const std::string command =
      "wmf2svg -o '" + svg + "' '" + wmf + "' >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) return std::nullopt;
  std::string text = ReadBytes(svg);
  // A non-zero exit status, or output without a closing svg tag, both count as the reader refusing
  // the file.
  if (text.find("</svg>") == std::string::npos) return std::nullopt;
  return text;
}

struct SvgEllipse {
  double cx, cy;
  std::string fill;
};

struct SvgLine {
  double x1, y1, x2, y2;
};

// The attributes must appear as cx, then cy, then a lowercase fill name within the same tag.
// Ellipses written any other way are silently not matched. The regex is static, so it is compiled
// once.
inline std::vector<SvgEllipse> SvgEllipses(const std::string& svg) {
  static const std::regex kEllipse(
      R"re(<ellipse cx="([-0-9.]+)" cy="([-0-9.]+)"[^>]*fill:([a-z]+))re");
  std::vector<SvgEllipse> found;
  for (std::sregex_iterator it(svg.begin(), svg.end(), kEllipse), end;
       it != end; ++it) {
    found.push_back({std::stod((*it)[1]), std::stod((*it)[2]), (*it)[3]});
  }
  return found;
}

// Matches only line elements whose x1, y1, x2 and y2 attributes come in that order.
inline std::vector<SvgLine> SvgLines(const std::string& svg) {
  static const std::regex kLine(
      R"re(<line x1="([-0-9.]+)" y1="([-0-9.]+)" x2="([-0-9.]+)" y2="([-0-9.]+)")re");
  std::vector<SvgLine> found;
  for (std::sregex_iterator it(svg.begin(), svg.end(), kLine), end; it != end;
       ++it) {
    found.push_back({std::stod((*it)[1]), std::stod((*it)[2]),
                     std::stod((*it)[3]), std::stod((*it)[4])});
  }
  return found;
}

// Text contents as the file holds them (Windows-1250 bytes).
inline std::vector<std::string> SvgTexts(const std::string& svg) {
  // Captures the text up to the first '<'. XML entities are left undecoded.
  static const std::regex kText(R"re(<text[^>]*>([^<]*)</text>)re");
  std::vector<std::string> found;
  for (std::sregex_iterator it(svg.begin(), svg.end(), kText), end; it != end;
       ++it) {
    found.push_back((*it)[1]);
  }
  return found;
}

}  // namespace tubalis::testing

#endif  // TUBALIS_TESTS_CHARTS_CHART_TESTING_H_
