/*
 * Opens the path read-only without blocking and runs fstat on that same descriptor to decide
 * whether it is a regular file. It then clears O_NONBLOCK and wraps the descriptor in a stdio
 * stream.
 */
#include "common/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace tubalis {

OpenedFile OpenRegularFile(const std::string& path) {
  OpenedFile opened;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    opened.error = errno;
    return opened;
  }
  struct stat status {};
  if (::fstat(fd, &status) != 0) {
    opened.error = errno;
    ::close(fd);
    return opened;
  }
  if (!S_ISREG(status.st_mode)) {
    ::close(fd);
    if (S_ISDIR(status.st_mode)) {
      opened.error = EISDIR;
    } else {
      opened.not_regular = true;
    }
    return opened;
  }
  opened.size = static_cast<std::uint64_t>(status.st_size);
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  opened.file.reset(::fdopen(fd, "rb"));
  if (!opened.file) {
    opened.error = errno;
    ::close(fd);
  }
  return opened;
}

}  // namespace tubalis
