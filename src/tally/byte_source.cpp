/*
 * Reads a tally's bytes in pieces from a regular file or from memory through one ByteSource
 * interface. FileBytes checks the file once, at construction, refusing pipes, devices and
 * oversized files before any byte is read; it then reads with fread and goes back with fseek.
 * MemoryBytes moves a position over a view of bytes it does not own.
 */
#include "tally/byte_source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "common/error.h"
#include "common/regular_file.h"

namespace tubalis {
namespace {

[[noreturn]] void ThrowCannotOpen(const std::string& path, int error) {
  throw TallyError("Nie można otworzyć pliku " + path + ": " +
                   std::strerror(error) + ".");
}

}  // namespace

// Only a regular file is read (OpenRegularFile).
FileBytes::FileBytes(const std::string& path) : path_(path) {
  OpenedFile opened = OpenRegularFile(path);
  if (opened.not_regular) {
    throw TallyError(
        "Plik " + path +
        " nie jest zwykłym plikiem raportu (to potok lub urządzenie).");
  }
  // The limit is given in the message in whole MiB: 256 << 20 shifted back down reads "256".
  if (opened.size > kMaxTallyFileBytes) {
    throw TallyError("Plik " + path + " jest większy niż " +
                     std::to_string(kMaxTallyFileBytes >> 20) +
                     " MiB i nie może być raportem inspekcji.");
  }
  if (!opened.file) ThrowCannotOpen(path, opened.error);
  file_ = std::move(opened.file);
}

std::size_t FileBytes::Read(char* buffer, std::size_t size) {
  const std::size_t got = std::fread(buffer, 1, size, file_.get());
  // Zero bytes with the stream's error flag set is a read error, while zero with no error is the
  // end. A failure after a partial read shows up on the next call.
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
  // pos_ only grows by n, which is at most what remains, so it never passes bytes_.size() and this
  // subtraction cannot wrap. At the end n is 0 and memcpy is skipped.
  const std::size_t n = std::min(size, bytes_.size() - pos_);
  if (n == 0) return 0;
  std::memcpy(buffer, bytes_.data() + pos_, n);
  pos_ += n;
  return n;
}

}  // namespace tubalis
