#include "common/beside_data_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <string_view>
#include <system_error>

#include "common/error.h"
#include "common/file_names.h"

namespace tubalis {
namespace {

std::string SystemReason(int error) {
  return std::generic_category().message(error);
}

[[noreturn]] void ThrowIoError(std::string_view what, const std::string& path,
                               int error) {
  throw IoError(std::string(what) + " „" + path + "”: " + SystemReason(error) +
                ".");
}

// Closes the file on every way out; a failure to close is only reported
// by Close().
class OpenFile {
 public:
  explicit OpenFile(const std::string& path)
      : path_(path),
        fd_(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC,
                   0666)) {
    if (fd_ < 0) {
      ThrowIoError("Nie można utworzyć pliku wyników", path_, errno);
    }
  }
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  void Write(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t written = ::write(fd_, bytes.data(), bytes.size());
      if (written < 0 && errno == EINTR) continue;
      if (written <= 0) {
        // A write that stores nothing without an error would loop forever.
        ThrowIoError("Błąd zapisu pliku wyników", path_,
                     written < 0 ? errno : ENOSPC);
      }
      bytes.remove_prefix(static_cast<size_t>(written));
    }
  }

  // Delayed write errors (a full disk, a network share) surface here.
  void Close() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
      ThrowIoError("Błąd zamykania pliku wyników", path_, errno);
    }
  }

 private:
  const std::string& path_;
  int fd_;
};

// Creates or truncates `path` and writes what `produce` hands over; the
// file is closed before returning or throwing.
void WriteFile(const std::string& path, const ByteProducer& produce) {
  OpenFile file(path);
  produce([&](std::string_view bytes) { file.Write(bytes); });
  file.Close();
}

}  // namespace

std::string BesideDataFileName(const std::string& data_file,
                               DataFileKind kind, std::string_view extension) {
  if (kind == DataFileKind::kTally) {
    return StemWith(data_file, "." + std::string(extension));
  }
  return ReplaceLastChars(data_file, 3, extension);
}

void WriteBesideDataFile(const std::string& data_file, DataFileKind kind,
                         std::string_view extension,
                         const ByteProducer& produce) {
  const std::string path = BesideDataFileName(data_file, kind, extension);
  CheckNotDataFile(data_file, path);
  WriteFile(path, produce);
}

void WriteBesideDataFile(const std::string& data_file, DataFileKind kind,
                         std::string_view extension, std::string_view bytes) {
  WriteBesideDataFile(data_file, kind, extension,
                      [&](const ByteSink& sink) { sink(bytes); });
}

}  // namespace tubalis
