// Whether two names given by the user stand for one file, so that an output
// never replaces an input it happens to share a name with.
#ifndef TUBALIS_COMMON_SAME_FILE_H_
#define TUBALIS_COMMON_SAME_FILE_H_

#include <string>

namespace tubalis {

// True where `a` and `b` name one file: where both exist, the same file
// (through a link, "..", "./" or a relative spelling alike); where either
// does not, the same absolute path once "." and ".." are resolved and the
// links of its existing part followed.
//   ("/d/pomiary.xlsx", "/d/./x/../pomiary.xlsx") -> true
//   ("rura-pomiary.xlsx", "<cwd>/rura-pomiary.xlsx") -> true
//   ("/d/a.xlsx", "/d/b.xlsx") -> false
//   a symbolic link and its target -> true
bool NamesSameFile(const std::string& a, const std::string& b);

}  // namespace tubalis

#endif  // TUBALIS_COMMON_SAME_FILE_H_
