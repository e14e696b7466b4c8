/*
 * Tests the floating-point fault guard: CheckedArithmetic runs one computation and turns a
 * division by zero, overflow or invalid operation raised inside it into an ArithmeticError naming
 * the cause and the given label, while CheckedArithmeticRun does the same step by step and builds
 * a step's label only when that step fails. ClearFpFaults, FpFaultRaised and ThrowOnFpFault are
 * the pieces used by hand. Underflow and inexact results pass, flags raised before a call are
 * forgotten, and the flags are left clear after a throw. Several cases check that an unchanging
 * operation repeated in a loop is caught at its own call.
 */
#include "common/fp_check.h"

#include <cfenv>
#include <cfloat>
#include <cmath>
#include <functional>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "common/error.h"
#include "row_name.h"

namespace tubalis {
namespace {

using test_support::PrintTo;
using test_support::RowName;

// Operands come in as ordinary values (as the job's fields do), not as
// volatile ones: the guard itself must keep the compiler from folding or
// moving the faulting operation out of its reach.
struct FaultCase {
  // compute receives a and b only at run time through std::function, and expected_message is just
  // the cause, which Message wraps into the full text.
  const char* name;
  std::function<double(double, double)> compute;
  double a;
  double b;
  const char* expected_message;
};

// The whole text ArithmeticError carries for the label "wada nr 7" that the parameterised test
// passes.
std::string Message(const char* cause) {
  return std::string("Błąd arytmetyczny (") + cause +
         ") w obliczeniu: wada nr 7.";
}

// One cause text per kind of fault the guard reports; any other flag is not expected to produce a
// message.
const char kDivision[] = "dzielenie przez zero";
const char kOverflow[] = "przekroczenie zakresu liczb";
const char kInvalid[] =
    "niedozwolona operacja, np. 0/0 lub pierwiastek z liczby ujemnej";

// Worked rows: -1 / -0 is still a division by zero; DBL_MAX * 2 overflows; in the last row a / b
// gives infinity and infinity minus infinity is also invalid, yet the expected cause is the
// division, so division is reported when both are raised.
const FaultCase kFaultCases[] = {
    {"DoubleOneOverZero", [](double a, double b) { return a / b; }, 1.0, 0.0,
     kDivision},
    {"DoubleMinusOneOverMinusZero", [](double a, double b) { return -a / -b; },
     1.0, 0.0, kDivision},
    {"LongDoubleOneOverZero",
     [](double a, double b) {
       return static_cast<double>(static_cast<long double>(a) / b);
     },
     1.0, 0.0, kDivision},
    {"DoubleZeroOverZero", [](double a, double b) { return a / b; }, 0.0, 0.0,
     kInvalid},
    {"SqrtOfMinusOne", [](double a, double) { return std::sqrt(-a); }, 1.0, 0.0,
     kInvalid},
    {"LongDoubleSqrtOfMinusOne",
     [](double a, double) {
       return static_cast<double>(std::sqrt(-static_cast<long double>(a)));
     },
     1.0, 0.0, kInvalid},
    {"DoubleOverflow", [](double a, double b) { return a * b; }, DBL_MAX, 2.0,
     kOverflow},
    // Fits in long double, overflows when stored as a double.
    {"LongDoubleToDouble",
     [](double a, double b) {
       return static_cast<double>(static_cast<long double>(a) * b);
     },
     DBL_MAX, 2.0, kOverflow},
    {"LongDoubleOverflow",
     [](double a, double) {
       long double x = a;
       // Twenty squarings push the exponent far past even long double's range, and only 1 or 0
       // leaves as a double, so the overflow must come from the long double product itself.
       for (int i = 0; i < 20; ++i) x *= x;
       return static_cast<double>(x > 0 ? 1 : 0);
     },
     DBL_MAX, 0.0, kOverflow},
    // Infinity from a division, then inf - inf: the division is named.
    {"DivisionThenInfinityMinusInfinity",
     [](double a, double b) { return a / b - a / b; }, 1.0, 0.0, kDivision},
};

class Fault : public testing::TestWithParam<FaultCase> {};

// The computed value is printed when nothing is thrown, to show what came out instead.
TEST_P(Fault, BecomesArithmeticError) {
  const FaultCase& c = GetParam();
  try {
    double result =
        CheckedArithmetic("wada nr 7", [&] { return c.compute(c.a, c.b); });
    ADD_FAILURE() << "no exception, result " << result;
  } catch (const ArithmeticError& e) {
    EXPECT_EQ(e.what(), Message(c.expected_message));
  }
}

INSTANTIATE_TEST_SUITE_P(CheckedArithmetic, Fault,
                         testing::ValuesIn(kFaultCases), RowName<FaultCase>);

TEST(CheckedArithmetic, LiteralDivisionByZeroIsCaught) {
  // With trapping maths (the default) g++ keeps 1.0 / 0.0 for run time.
  EXPECT_THROW(CheckedArithmetic("x", [] { return 1.0 / 0.0; }),
               ArithmeticError);
  EXPECT_THROW(CheckedArithmetic("x", [] { return 1.0L / 0.0L; }),
               ArithmeticError);
  EXPECT_THROW(CheckedArithmetic("x", [] { return DBL_MAX * 2.0; }),
               ArithmeticError);
}

TEST(CheckedArithmetic, LoopInvariantFaultIsCaughtOnEveryPass) {
  // A division that does not change inside the loop must not be hoisted in
  // front of the first ClearFpFaults.
  double a = 1.0;
  double b = 0.0;
  int failures = 0;
  for (int i = 0; i < 3; ++i) {
    try {
      CheckedArithmetic("x", [&] { return a / b; });
    } catch (const ArithmeticError&) {
      ++failures;
    }
  }
  // Each of the three passes must throw, so the fault is seen afresh after the previous throw left
  // the flags clear.
  EXPECT_EQ(failures, 3);
}

// A computation that returns nothing and only writes through a reference is checked the same way.
TEST(CheckedArithmetic, VoidComputationIsChecked) {
  double out = 0;
  double zero = 0;
  EXPECT_THROW(CheckedArithmetic("x", [&] { out = 1 / zero; }),
               ArithmeticError);
}

// DBL_MIN squared underflows to zero and 1/3 is inexact; neither throws, and the value comes back
// unchanged.
TEST(CheckedArithmetic, UnderflowAndInexactAreNotFaults) {
  double tiny = DBL_MIN;
  double three = 3;
  EXPECT_EQ(CheckedArithmetic("x", [&] { return tiny * tiny; }), 0.0);
  EXPECT_EQ(CheckedArithmetic("x", [&] { return tiny / 3e300; }), 0.0);
  EXPECT_EQ(CheckedArithmetic("x", [&] { return 1 / three; }), 1.0 / 3);
  long double ltiny = LDBL_MIN;
  EXPECT_EQ(CheckedArithmetic("x", [&] { return ltiny * ltiny; }), 0.0L);
  EXPECT_EQ(CheckedArithmetic("x", [&] { return std::sqrt(2.0 * three); }),
            std::sqrt(6.0));
}

// The volatile division leaves the division flag raised before the call; the call must start from
// clear flags, so the clean computation returns 2.0.
TEST(CheckedArithmetic, FaultBeforeTheCallIsForgotten) {
  volatile double zero = 0;
  volatile double inf = 1 / zero;
  (void)inf;
  EXPECT_EQ(CheckedArithmetic("x", [] { return 2.0; }), 2.0);
}

// By hand the order is ClearFpFaults, the computation, then ThrowOnFpFault.
TEST(ThrowOnFpFault, PairUsedByHandAndFlagsClearedAfterThrow) {
  volatile double zero = 0;
  ClearFpFaults();
  // 0/0 raises the invalid flag.
  volatile double q = 0 / zero;
  (void)q;
  EXPECT_THROW(ThrowOnFpFault("x"), ArithmeticError);
  // After the throw none of the three flags is still up, so the second check right after passes.
  EXPECT_EQ(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_OVERFLOW), 0);
  EXPECT_NO_THROW(ThrowOnFpFault("x"));
}

// Worked: step 1 stores 4/8 = 0.5; step 2 divides 4 by 0 and throws before its result is assigned,
// so ratio[2] stays -1 and step 3 never runs; the name lambda ran once, for step 2 alone.
TEST(CheckedArithmeticRun, FirstFaultingStepIsNamedAndEndsTheRun) {
  const double depth[] = {0, 4.0, 4.0, 4.0};
  const double wall[] = {0, 8.0, 0.0, 8.0};
  double ratio[] = {-1, -1, -1, -1};
  int names_built = 0;
  try {
    CheckedArithmeticRun run;
    for (int k = 1; k <= 3; ++k) {
      ratio[k] = run.Step([&] { return depth[k] / wall[k]; },
                          [&] {
                            ++names_built;
                            return "wada nr " + std::to_string(k);
                          });
    }
    ADD_FAILURE() << "no exception";
  } catch (const ArithmeticError& e) {
    EXPECT_STREQ(e.what(),
                 "Błąd arytmetyczny (dzielenie przez zero) w obliczeniu: "
                 "wada nr 2.");
  }
  EXPECT_EQ(ratio[1], 0.5);
  EXPECT_EQ(ratio[2], -1);
  EXPECT_EQ(ratio[3], -1);
  EXPECT_EQ(names_built, 1);  // only for the failing step
  // The run ends by throwing and still leaves no fault flag raised.
  EXPECT_FALSE(FpFaultRaised());
}

// A flag raised before the run was made does not count against its first step.
TEST(CheckedArithmeticRun, FaultBeforeTheRunIsForgotten) {
  volatile double zero = 0;
  volatile double inf = 1 / zero;
  (void)inf;
  CheckedArithmeticRun run;
  EXPECT_EQ(run.Step([] { return 2.0; }, [] { return std::string("x"); }), 2.0);
}

TEST(CheckedArithmeticRun, LoopInvariantFaultIsCaughtAtItsOwnStep) {
  // The same division in every step after the first: it must not be
  // hoisted into the first step nor in front of the run.
  double a = 1.0;
  double b = 0.0;
  try {
    CheckedArithmeticRun run;
    for (int k = 1; k <= 3; ++k) {
      // Step 1 returns a untouched; from step 2 on the same division by zero must be reported at
      // step 2, not earlier.
      run.Step([&] { return k == 1 ? a : a / b; },
               [&] { return "wada nr " + std::to_string(k); });
    }
    ADD_FAILURE() << "no exception";
  } catch (const ArithmeticError& e) {
    EXPECT_STREQ(e.what(),
                 "Błąd arytmetyczny (dzielenie przez zero) w obliczeniu: "
                 "wada nr 2.");
  }
}

TEST(CheckedArithmeticRun, VoidStepIsChecked) {
  double out = 0;
  double zero = 0;
  CheckedArithmeticRun run;
  // 2 * 0 is an exact zero and raises nothing, and the same run then catches 1 / 0 in its next
  // step.
  EXPECT_NO_THROW(run.Step([&] { out = 2 * zero; }, [] { return "x"; }));
  EXPECT_THROW(run.Step([&] { out = 1 / zero; }, [] { return "x"; }),
               ArithmeticError);
}

}  // namespace
}  // namespace tubalis
