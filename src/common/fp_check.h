// Floating-point faults as exceptions. The x87 and SSE units only raise
// sticky flags; CheckedArithmetic clears them, runs the computation and turns
// division by zero, invalid operation or overflow into ArithmeticError, so
// no inf or NaN ever reaches a result. Underflow and inexact results are
// not faults.
//
//   CheckedArithmetic("wada nr 3", [&] { return depth / wall; })
//     wall 0.0 -> ArithmeticError "Błąd arytmetyczny (dzielenie przez zero)
//                 w obliczeniu: wada nr 3."
//     0.0 / 0.0, sqrt(-1) -> "(niedozwolona operacja ...)"
//     DBL_MAX * 2         -> "(przekroczenie zakresu liczb)"
#ifndef TUBALIS_COMMON_FP_CHECK_H_
#define TUBALIS_COMMON_FP_CHECK_H_

#include <string>
#include <type_traits>

namespace tubalis {

// Clears the division-by-zero, invalid and overflow flags.
void ClearFpFaults();

// Throws ArithmeticError if one of those flags is set (and clears them);
// `where` names the computation for the message ("wada nr 12",
// "ciśnienie projektowe").
void ThrowOnFpFault(const std::string& where);

namespace fp_check_internal {

// The compiler does not treat the fault flags as state: without a barrier it
// may move a division above ClearFpFaults (out of a loop, say) or below
// ThrowOnFpFault. A call it cannot look into keeps the computation between
// the two.
#if defined(__clang__)
#define TUBALIS_FP_BARRIER __attribute__((noinline, optnone))
#else
#define TUBALIS_FP_BARRIER __attribute__((noipa))
#endif

template <class F>
TUBALIS_FP_BARRIER auto RunOpaque(F& f) -> decltype(f()) {
  return f();
}

#undef TUBALIS_FP_BARRIER

}  // namespace fp_check_internal

// Runs f() and checks the flags it left. Prefer it to a hand-written
// ClearFpFaults / ThrowOnFpFault pair, which has no such barrier.
template <class F>
auto CheckedArithmetic(const std::string& where, F&& f) -> decltype(f()) {
  ClearFpFaults();
  if constexpr (std::is_void_v<decltype(f())>) {
    fp_check_internal::RunOpaque(f);
    ThrowOnFpFault(where);
  } else {
    auto result = fp_check_internal::RunOpaque(f);
    ThrowOnFpFault(where);
    return result;
  }
}

}  // namespace tubalis

#endif  // TUBALIS_COMMON_FP_CHECK_H_
