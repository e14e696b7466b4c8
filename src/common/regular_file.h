// Opening a file the user named that must be a regular file: a data file or
// a report. Each reader words its own refusals; the opening is one.
#ifndef TUBALIS_COMMON_REGULAR_FILE_H_
#define TUBALIS_COMMON_REGULAR_FILE_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

namespace tubalis {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// What OpenRegularFile found. Exactly one of: `file` set (opened for
// reading, `size` its length); `not_regular` (a pipe or a device, refused);
// `error` the errno of the failure (EISDIR for a folder).
struct OpenedFile {
  std::unique_ptr<std::FILE, FileCloser> file;
  bool not_regular = false;
  int error = 0;
  // Known once the path is found to be a regular file, even when the
  // stream could then not be made.
  std::uint64_t size = 0;
};

// Opened without blocking, so that a named pipe chosen in the open dialog
// cannot hold the window until some other program writes to it; a pipe or
// device is refused instead, and a regular file read as usual.
OpenedFile OpenRegularFile(const std::string& path);

}  // namespace tubalis

#endif  // TUBALIS_COMMON_REGULAR_FILE_H_
