// libFuzzer target for the inspection data file reader: any byte sequence
// must either load or end in a tubalis::Error; a crash, a sanitizer report
// or any other exception is a fault.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>
#include <string>

#include "common/error.h"
#include "job/data_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto job = std::make_unique<tubalis::Job>();
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    tubalis::LoadDataFile(*job, in);
    if (job->DefectCount < 0 || job->DefectCount > tubalis::kMaxDefects) __builtin_trap();
  } catch (const tubalis::Error&) {
    if (job->DataLoaded) __builtin_trap();
  }
  return 0;
}
