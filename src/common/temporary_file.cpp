/*
 * Creates an empty, uniquely named file beside the final path. The destructor deletes it, and
 * RenameTo moves it onto the final path. The caller writes through path() between construction and
 * RenameTo.
 */
#include "common/temporary_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <system_error>

#include "common/error.h"

namespace tubalis {
namespace {

[[noreturn]] void Fail(const std::string& what, const std::string& path,
                       const std::string& reason) {
  throw IoError("Nie można zapisać " + what + " „" + path + "”: " + reason +
                ".");
}

std::string SystemReason(int error) {
  return std::generic_category().message(error);
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& final_path,
                             const std::string& what)
    : what_(what) {
  const std::filesystem::path target(final_path);
  const std::string name = target.filename().string();
  if (name.empty()) Fail(what_, final_path, "to nie jest nazwa pliku");
  // One counter for every TemporaryFile in the process, so two made for one final name get
  // different names; the pid separates processes.
  static std::atomic<unsigned> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::filesystem::path candidate =
        target.parent_path() /
        ("." + name + "." + std::to_string(::getpid()) + "-" +
         std::to_string(counter++) + ".tmp");
    const int fd =
        ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      ::close(fd);
      path_ = candidate.string();
      return;
    }
    // Only a name already taken is tried again; any other failure, such as a missing folder,
    // throws at once.
    if (errno != EEXIST) Fail(what_, final_path, SystemReason(errno));
  }
  Fail(what_, final_path, SystemReason(EEXIST));
}

TemporaryFile::~TemporaryFile() {
  if (!path_.empty()) ::unlink(path_.c_str());
}

void TemporaryFile::RenameTo(const std::string& final_path) {
  if (::rename(path_.c_str(), final_path.c_str()) != 0) {
    Fail(what_, final_path, SystemReason(errno));
  }
  // Cleared so the destructor does not unlink what now sits at the final name.
  path_.clear();
}

}  // namespace tubalis
