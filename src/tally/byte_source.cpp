#include "tally/byte_source.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/error.h"

namespace tubalis {
namespace {

[[noreturn]] void ThrowCannotOpen(const std::string& path, int error) {
  throw TallyError("Nie można otworzyć pliku " + path + ": " +
                   std::strerror(error) + ".");
}

}  // namespace

// Opened without blocking, so that a named pipe cannot hold the window until
// some program writes to it; only a regular file is read.
FileBytes::FileBytes(const std::string& path) : path_(path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) ThrowCannotOpen(path, errno);
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    const int error = errno;
    ::close(fd);
    ThrowCannotOpen(path, error);
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    if (S_ISDIR(status.st_mode)) ThrowCannotOpen(path, EISDIR);
    throw TallyError(
        "Plik " + path +
        " nie jest zwykłym plikiem raportu (to potok lub urządzenie).");
  }
  if (static_cast<std::uint64_t>(status.st_size) > kMaxTallyFileBytes) {
    ::close(fd);
    throw TallyError("Plik " + path + " jest większy niż " +
                     std::to_string(kMaxTallyFileBytes >> 20) +
                     " MiB i nie może być raportem inspekcji.");
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  file_.reset(::fdopen(fd, "rb"));
  if (!file_) {
    const int error = errno;
    ::close(fd);
    ThrowCannotOpen(path, error);
  }
}

std::size_t FileBytes::Read(char* buffer, std::size_t size) {
  const std::size_t got = std::fread(buffer, 1, size, file_.get());
  if (got == 0 && std::ferror(file_.get())) {
    throw TallyError("Błąd odczytu pliku " + path_ + ": " +
                     std::strerror(errno) + ".");
  }
  return got;
}

void FileBytes::Rewind() {
  if (std::fseek(file_.get(), 0, SEEK_SET) != 0) {
    throw TallyError("Błąd odczytu pliku " + path_ + ": " +
                     std::strerror(errno) + ".");
  }
}

std::size_t MemoryBytes::Read(char* buffer, std::size_t size) {
  const std::size_t n = std::min(size, bytes_.size() - pos_);
  if (n == 0) return 0;
  std::memcpy(buffer, bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

}  // namespace tubalis
