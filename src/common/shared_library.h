// A shared library the program opens itself when a run first needs it,
// instead of the loader at every start: for the libraries only some runs
// use (libzip for XLSX tallies, libxlsxwriter for the workbook), which with
// what they pull in cost each start of the batch command several
// milliseconds.
#ifndef TUBALIS_COMMON_SHARED_LIBRARY_H_
#define TUBALIS_COMMON_SHARED_LIBRARY_H_

#include <string>

namespace tubalis {

// The library `soname`, opened on construction and kept loaded to the end
// of the process (the functions taken from it are kept as long), and its
// functions looked up by name. It never throws: each caller turns failure()
// into its own kind of Error.
//   SharedLibrary zip("libzip.so.4");
//   decltype(&::zip_discard) discard;
//   zip.Bind(discard, "zip_discard");  // discard now calls the library's
//   zip.failure() -> ""
//   SharedLibrary("libnie-ma.so.1").failure()
//     -> "brak biblioteki libnie-ma.so.1 (libnie-ma.so.1: cannot open shared
//        object file: No such file or directory)"
class SharedLibrary {
 public:
  explicit SharedLibrary(const std::string& soname);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // Sets `function` to the library's function `name`, or to nullptr when
  // the library has no such function or did not open. `F` is the function's
  // pointer type as its header declares it (decltype(&::name)), so that a
  // call through it is checked against the real declaration.
  template <class F>
  void Bind(F& function, const char* name) {
    function = reinterpret_cast<F>(Symbol(name));
  }

  // "" when the library opened and every Bind found its function; otherwise
  // the first failure, in Polish with the loader's own words:
  //   "biblioteka libm.so.6 nie ma funkcji zip_discard"
  const std::string& failure() const { return failure_; }

 private:
  void* Symbol(const char* name);

  std::string soname_;
  void* handle_ = nullptr;
  std::string failure_;
};

}  // namespace tubalis

#endif  // TUBALIS_COMMON_SHARED_LIBRARY_H_
