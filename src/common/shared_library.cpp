#include "common/shared_library.h"

#include <dlfcn.h>

namespace tubalis {
namespace {

std::string LoaderMessage() {
  const char* message = ::dlerror();
  return message == nullptr ? "" : message;
}

}  // namespace

SharedLibrary::SharedLibrary(const std::string& soname) : soname_(soname) {
  // RTLD_NOW: a library too old for a function the program calls fails
  // here, when its functions are taken, not halfway through a file.
  // RTLD_LOCAL: its symbols do not stand in for anyone else's.
  handle_ = ::dlopen(soname.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    failure_ = "brak biblioteki " + soname + " (" + LoaderMessage() + ")";
  }
}

void* SharedLibrary::Symbol(const char* name) {
  if (handle_ == nullptr) return nullptr;
  void* symbol = ::dlsym(handle_, name);
  if (symbol == nullptr && failure_.empty()) {
    failure_ = "biblioteka " + soname_ + " nie ma funkcji " + name;
  }
  return symbol;
}

}  // namespace tubalis
