// A file written beside its final name and renamed onto it once complete:
// a reader never meets a half-written workbook or PDF, and a failure leaves
// the earlier file as it was.
#ifndef TUBALIS_COMMON_TEMPORARY_FILE_H_
#define TUBALIS_COMMON_TEMPORARY_FILE_H_

#include <string>

namespace tubalis {

// The file "." + name + ".<pid>-<n>.tmp" in the final file's folder (so
// that the rename cannot cross file systems), created with O_EXCL so that
// two writers never share one; removed unless renamed onto the final name.
// Failures throw IoError "Nie można zapisać <what> „<final path>”:
// <reason>.", e.g. what "skoroszytu" or "kart wykopów".
class TemporaryFile {
 public:
  TemporaryFile(const std::string& final_path, const std::string& what);
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  ~TemporaryFile();

  const std::string& path() const { return path_; }

  // A directory standing at the final path fails here (EISDIR).
  void RenameTo(const std::string& final_path);

 private:
  std::string what_;
  std::string path_;
};

}  // namespace tubalis

#endif  // TUBALIS_COMMON_TEMPORARY_FILE_H_
