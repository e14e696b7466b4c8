// Floating-point faults as exceptions. The x87 and SSE units only raise
// sticky flags; CheckedArithmetic clears them, runs the computation and turns
// division by zero, invalid operation or overflow into ArithmeticError, so
// no inf or NaN ever reaches a result.
#ifndef TUBALIS_COMMON_FP_CHECK_H_
#define TUBALIS_COMMON_FP_CHECK_H_

#include <string>
#include <type_traits>

namespace tubalis {

// Clears the division-by-zero, invalid and overflow flags.
void ClearFpFaults();

// Throws ArithmeticError if one of those flags is set; `where` names the
// computation for the message ("wada nr 12", "ciśnienie projektowe").
void ThrowOnFpFault(const std::string& where);

// Runs f() and checks the flags it left.
template <class F>
auto CheckedArithmetic(const std::string& where, F&& f) -> decltype(f()) {
  ClearFpFaults();
  if constexpr (std::is_void_v<decltype(f())>) {
    f();
    ThrowOnFpFault(where);
  } else {
    auto result = f();
    ThrowOnFpFault(where);
    return result;
  }
}

}  // namespace tubalis

#endif  // TUBALIS_COMMON_FP_CHECK_H_
