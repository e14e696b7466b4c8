// The bytes of a tally, read in pieces and readable again from the start:
// a report is never held whole in memory.
#ifndef TUBALIS_TALLY_BYTE_SOURCE_H_
#define TUBALIS_TALLY_BYTE_SOURCE_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "common/regular_file.h"

namespace tubalis {

// Reports above this size are refused before they are parsed: a tally of a
// hundred thousand features is a few tens of megabytes.
constexpr std::uint64_t kMaxTallyFileBytes = std::uint64_t{256} << 20;

class ByteSource {
 public:
  virtual ~ByteSource() = default;
  // Up to `size` next bytes into `buffer`; 0 at the end. Throws TallyError
  // for a read error.
  virtual std::size_t Read(char* buffer, std::size_t size) = 0;
  // Back to the first byte.
  virtual void Rewind() = 0;
};

// A regular file. Throws TallyError naming the path when it cannot be
// opened, is a directory, a pipe or a device, or is above
// kMaxTallyFileBytes.
class FileBytes : public ByteSource {
 public:
  explicit FileBytes(const std::string& path);
  std::size_t Read(char* buffer, std::size_t size) override;
  void Rewind() override;
  // Hands the open file to the caller, who closes it.
  std::FILE* Release() { return file_.release(); }

 private:
  std::string path_;
  std::unique_ptr<std::FILE, FileCloser> file_;
};

// Bytes in memory (tests, the fuzzer); the caller keeps them alive.
class MemoryBytes : public ByteSource {
 public:
  explicit MemoryBytes(std::string_view bytes) : bytes_(bytes) {}
  std::size_t Read(char* buffer, std::size_t size) override;
  void Rewind() override { pos_ = 0; }

 private:
  std::string_view bytes_;
  std::size_t pos_ = 0;
};

}  // namespace tubalis

#endif  // TUBALIS_TALLY_BYTE_SOURCE_H_
