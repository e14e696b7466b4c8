#include "common/fp_check.h"

#include <cfenv>
#include <limits>
#include <string>

#include "common/error.h"

// The x87 status word holds the flags of long double arithmetic only while
// long double is the x87 extended format.
static_assert(std::numeric_limits<long double>::digits == 64,
              "long double must be the x87 extended format");

namespace tubalis {

// glibc's feclearexcept and fetestexcept act on the x87 status word and on
// MXCSR together, so long double and double arithmetic are both covered.
void ClearFpFaults() { std::feclearexcept(kFpFaults); }

void ThrowOnFpFault(const std::string& where) {
  const int raised = std::fetestexcept(kFpFaults);
  if (raised == 0) return;
  std::feclearexcept(kFpFaults);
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
