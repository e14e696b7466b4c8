#include "common/fp_check.h"

#include <cfenv>
#include <string>

#include "common/error.h"

namespace tubalis {
namespace {

// Underflow and inexact results are ordinary in the assessment (tiny depths,
// every division) and are deliberately left out.
constexpr int kFaults = FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW;

}  // namespace

// glibc's feclearexcept and fetestexcept act on the x87 status word and on
// MXCSR together, so long double and double arithmetic are both covered.
void ClearFpFaults() { std::feclearexcept(kFaults); }

void ThrowOnFpFault(const std::string& where) {
  const int raised = std::fetestexcept(kFaults);
  if (raised == 0) return;
  std::feclearexcept(kFaults);
  // The first cause is named: an infinity from a division by zero or an
  // overflow turns into an invalid operation later (inf - inf), never the
  // other way round, since NaN carries on quietly.
  const char* cause =
      (raised & FE_DIVBYZERO) ? "dzielenie przez zero"
      : (raised & FE_OVERFLOW)
          ? "przekroczenie zakresu liczb"
          : "niedozwolona operacja, np. 0/0 lub pierwiastek z liczby ujemnej";
  throw ArithmeticError(std::string("Błąd arytmetyczny (") + cause +
                        ") w obliczeniu: " + where + ".");
}

}  // namespace tubalis
