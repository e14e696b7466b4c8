/*
 * Runs the window's reading and compute work on a copy of the job and returns everything as a
 * value, with any exception caught into the outcome rather than thrown out of the pool thread.
 * ReadOffWindow either loads a tally or loads a text data file while recording, in order, each
 * title line and diameter the reader announces. ComputeOffWindow moves failed_at forward before
 * each step, so a throw leaves it naming the step that failed. The steps run in order: assess,
 * write the listings, build the grid cells, then draw the short chart and the long chart. Both
 * charts get their pictures through ChartPicture.
 */
#include "ui/window_work.h"

#include "assessment/assess.h"
#include "charts/chart.h"
#include "common/codepage.h"
#include "job/data_file.h"
#include "listings/result_files.h"
#include "listings/result_grid.h"
#include "ui/qt_canvas.h"

namespace tubalis {

QImage ChartPicture(QSize size, const Metafile* metafile) {
  // expandedTo keeps a zero or negative view size at a 1x1 image instead of an empty one.
  QImage picture(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  picture.fill(Qt::white);
  {
    // This canvas ends with its block, before a second canvas is opened on the same picture for
    // the metafile.
    TQtCanvas canvas(&picture);
    canvas.Rectangle(0, 0, picture.width(), picture.height());
  }
  if (metafile != nullptr) {
    TQtCanvas canvas(&picture);
    metafile->PlayStretched(canvas, picture.width(), picture.height());
  }
  return picture;
}

ReadOutcome ReadOffWindow(const ReadRequest& in) {
  ReadOutcome out;
  out.job = in.job;
  try {
    if (in.tally) {
      LoadTallyFile(*out.job, in.path, in.options);
    } else {
      LoadObserver observer;
      using Kind = ReadAnnouncement::Kind;
      // The callbacks append to out only while LoadDataFile runs, so announced keeps the reader's
      // order.
      observer.title_line1_read = [&out](const std::string& text) {
        out.announced.push_back({Kind::kTitleLine1, text, 0});
      };
      observer.title_line2_read = [&out](const std::string& text) {
        out.announced.push_back({Kind::kTitleLine2, text, 0});
      };
      observer.diameter_read = [&out](double diameter) {
        out.announced.push_back({Kind::kDiameter, std::string(), diameter});
      };
      LoadDataFile(*out.job, in.path, observer);
    }
  } catch (...) {
    // out.job keeps whatever the reader changed before the throw.
    out.error = std::current_exception();
  }
  return out;
}

namespace {

// One chart's step: the view cleared, the drawing recorded and saved beside
// the data file, then played into the picture. A failure leaves the
// picture cleared and is thrown on.
void DrawChartAway(const Job& job, const TChartSpec& spec, char decimal,
                   QSize size, ChartOutcome& out) {
  // begun is set first, so a failure in recording or saving leaves begun true with the cleared
  // picture and no metafile.
  out.begun = true;
  out.picture = ChartPicture(size, nullptr);
  Metafile metafile = RecordDefectChart(job, spec, decimal);
  metafile.SaveToFile(ChartFileName(job, spec.FileDigit));
  out.picture = ChartPicture(size, &metafile);
  out.metafile = std::move(metafile);
}

std::vector<TStringGridModel::Cell> GridCells(const Job& job,
                                              Separators separators) {
  // One cell per column of each defect; a negative DefectCount gives no cells. For example, 3
  // defects give 3 * kResultGridColumns cells, filled row by row from slot 1.
  std::vector<TStringGridModel::Cell> cells(
      static_cast<std::size_t>(std::max(job.DefectCount, 0)) *
      kResultGridColumns);
  auto cell = cells.begin();
  for (int i = 1; i <= job.DefectCount; ++i) {
    for (const std::string& text : ResultGridRow(job.Defects[i], separators)) {
      // Result texts are Windows-1250 bytes, converted to UTF-8 before they become a QString.
      cell->text = QString::fromStdString(Cp1250ToUtf8(text));
      cell->set = true;
      ++cell;
    }
  }
  return cells;
}

}  // namespace

ComputeOutcome ComputeOffWindow(const ComputeRequest& in) {
  ComputeOutcome out;
  out.job = in.job;
  Job& job = *out.job;
  // A job not loaded returns at once with failed_at kDone, no error and no cells.
  if (!job.DataLoaded) return out;
  try {
    // If AssessDefects throws, failed_at stays kAssess. Only reaching the end sets kDone.
    out.failed_at = ComputeStep::kAssess;
    AssessDefects(job);
    out.failed_at = ComputeStep::kListings;
    WriteResultFiles(job);
    out.failed_at = ComputeStep::kGrid;
    out.cells = GridCells(job, in.separators);
    out.failed_at = ComputeStep::kShortChart;
    DrawChartAway(job, ShortDefectChartSpec(), in.decimal, in.short_size,
                  out.short_chart);
    out.failed_at = ComputeStep::kLongChart;
    DrawChartAway(job, LongDefectChartSpec(), in.decimal, in.long_size,
                  out.long_chart);
    out.failed_at = ComputeStep::kDone;
  } catch (...) {
    out.error = std::current_exception();
  }
  return out;
}

}  // namespace tubalis
