#include "common/same_file.h"

#include <filesystem>
#include <system_error>

namespace tubalis {

bool NamesSameFile(const std::string& a, const std::string& b) {
  namespace fs = std::filesystem;
  std::error_code error;
  const bool same = fs::equivalent(a, b, error);
  if (!error) return same;
  // One of them does not exist (or cannot be looked at): its name decides.
  const fs::path first = fs::weakly_canonical(fs::absolute(a, error), error);
  if (error) return a == b;
  const fs::path second = fs::weakly_canonical(fs::absolute(b, error), error);
  if (error) return a == b;
  return first == second;
}

}  // namespace tubalis
