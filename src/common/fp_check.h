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

#include <cfenv>
#include <string>
#include <type_traits>

namespace tubalis {

// The flags that are faults. Underflow and inexact results are ordinary in
// the assessment (tiny depths, every division) and are deliberately left
// out.
inline constexpr int kFpFaults = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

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

// True if one of the division-by-zero, invalid and overflow flags is set;
// clears nothing.
inline bool FpFaultRaised() { return std::fetestexcept(kFpFaults) != 0; }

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

// CheckedArithmetic for a run of computations that the first fault ends,
// such as the defects of one assessment. The flags are sticky, so they are
// cleared once, when the run starts (clearing the x87 flags costs far more
// than testing them); each step runs behind the same barrier and is tested
// after it. `name()` builds the name for the message only when the step
// has failed.
//   CheckedArithmeticRun run;
//   for (int k = 1; k <= 3; ++k) {
//     ratio[k] = run.Step([&] { return depth[k] / wall[k]; },
//                         [&] { return "wada nr " + std::to_string(k); });
//   }
//   wall[2] 0.0 -> ratio[1] written; ArithmeticError "Błąd arytmetyczny
//                  (dzielenie przez zero) w obliczeniu: wada nr 2.";
//                  ratio[2] and ratio[3] not written
// A fault raised between two steps is blamed on the next one; keep
// arithmetic that is not to be checked out of the run.
class CheckedArithmeticRun {
 public:
  CheckedArithmeticRun() { ClearFpFaults(); }

  template <class F, class Name>
  auto Step(F&& f, Name&& name) -> decltype(f()) {
    if constexpr (std::is_void_v<decltype(f())>) {
      fp_check_internal::RunOpaque(f);
      if (FpFaultRaised()) ThrowOnFpFault(name());
    } else {
      auto result = fp_check_internal::RunOpaque(f);
      if (FpFaultRaised()) ThrowOnFpFault(name());
      return result;
    }
  }
};

}  // namespace tubalis

#endif  // TUBALIS_COMMON_FP_CHECK_H_
