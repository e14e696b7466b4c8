// The window's long pieces of work done off its thread: reading a data file
// or a tally, and the compute action ("Obliczenia"). Each runs on a thread
// of the pool from a copy of the job and hands back everything the window
// then only shows: the job read or assessed, the grid's texts and the two
// charts' pictures, and the step at which a failure ended the work (the
// earlier steps keep their effect, as the action run on the window's own
// thread left them).
#ifndef TUBALIS_UI_WINDOW_WORK_H_
#define TUBALIS_UI_WINDOW_WORK_H_

#include <QImage>
#include <QSize>
#include <QString>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "charts/metafile.h"
#include "common/number_forms.h"
#include "job/job.h"
#include "tally/tally.h"
#include "ui/string_grid.h"

namespace tubalis {

// The picture a chart view shows: white, outlined in black (TImage::Clear),
// with `metafile` played stretched over it when given (TImage::Show).
QImage ChartPicture(QSize size, const Metafile* metafile);

// A file read off the window's thread into a copy of the job.
struct ReadRequest {
  std::shared_ptr<Job> job;  // a copy of the window's job, read into
  std::string path;          // as the file system spells it
  bool tally = false;
  TallyOptions options;      // of a tally
};

// The texts the text data file's reader announced as it went: title line
// 1 or 2, or the diameter, in the order read.
struct ReadAnnouncement {
  enum class Kind { kTitleLine1, kTitleLine2, kDiameter } kind;
  std::string text;  // Windows-1250 title bytes
  double diameter = 0;
};

struct ReadOutcome {
  std::shared_ptr<Job> job;  // as the reader left it
  std::vector<ReadAnnouncement> announced;
  // Set when the reading failed: the reader's exception.
  std::exception_ptr error;
};

ReadOutcome ReadOffWindow(const ReadRequest& in);

// The compute action's steps, in order.
enum class ComputeStep { kAssess, kListings, kGrid, kShortChart, kLongChart, kDone };

struct ComputeRequest {
  std::shared_ptr<Job> job;  // a copy of the window's job, assessed in place
  char decimal = '.';        // of the charts' texts
  Separators separators;     // of the grid's numbers
  QSize short_size;          // the chart views' pictures
  QSize long_size;
};

// One chart as its step left it: not begun, the view cleared (its drawing
// failed), or drawn.
struct ChartOutcome {
  bool begun = false;
  std::optional<Metafile> metafile;  // recorded and saved
  QImage picture;                    // at the request's size
};

struct ComputeOutcome {
  std::shared_ptr<Job> job;
  ComputeStep failed_at = ComputeStep::kDone;  // kDone: no failure
  std::exception_ptr error;
  std::vector<TStringGridModel::Cell> cells;  // the rows below the heading
  ChartOutcome short_chart;
  ChartOutcome long_chart;
};

// Assesses the copy, writes both listings, makes the grid's texts, records,
// saves and pictures the short-defect chart, then the long-defect chart;
// a failure ends the work at its step. Does nothing with a job not loaded.
ComputeOutcome ComputeOffWindow(const ComputeRequest& in);

}  // namespace tubalis

#endif  // TUBALIS_UI_WINDOW_WORK_H_
