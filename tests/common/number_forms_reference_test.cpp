// The fast number forms against the digit-by-digit reference: millions of
// random values of the kinds the listings, the grid and the charts show, and
// values built to lie exactly on a tie of the cut or of the 18-digit
// expansion. Any byte of difference is a fault.
//
// Each kind of double compares 2 million values (10 million in all) in
// every form, the long doubles (slower in the reference) a quarter of that;
// TUBALIS_NUMBER_FORMS_SAMPLES sets another count per kind. Under the
// address sanitizer, which looks for faults of memory, not of digits, the
// count is a tenth.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "common/number_forms.h"
#include "common/number_forms_reference.h"
#include "row_name.h"

namespace tubalis {
namespace {

using number_forms_internal::ReferenceFormatFixed;
using number_forms_internal::ReferenceFormatGeneral;
using number_forms_internal::ReferenceFormatNumber;
using number_forms_internal::ReferenceWriteFixed;

constexpr Separators kPolish{',', '\xA0'};

#if defined(__SANITIZE_ADDRESS__)
constexpr int64_t kSamplesPerKind = 200'000;
#else
constexpr int64_t kSamplesPerKind = 2'000'000;
#endif

int64_t SamplesPerKind() {
  if (const char* text = std::getenv("TUBALIS_NUMBER_FORMS_SAMPLES")) {
    int64_t count = 0;
    std::from_chars(text, text + std::string_view(text).size(), count);
    if (count > 0) return count;
  }
  return kSamplesPerKind;
}

std::string Hex(long double x) {
  std::ostringstream out;
  out << std::hexfloat << x;
  return out.str();
}

// The first differences found, kept for the report; comparisons run on
// several threads.
class Mismatches {
 public:
  void Add(std::string_view call, long double x, const std::string& fast,
           const std::string& reference) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (++count_ > 10) return;
    ADD_FAILURE() << call << " of " << Hex(x) << ": fast \"" << fast
                  << "\", reference \"" << reference << "\"";
  }

 private:
  std::mutex mutex_;
  int64_t count_ = 0;
};

// Compares x in every form with a precision, a decimal count and a width
// drawn from `rng`; returns the number of comparisons.
int CompareEveryForm(long double x, std::mt19937_64& rng,
                     Mismatches& mismatches) {
  const uint64_t r = rng();
  const int decimals = static_cast<int>(r % 7);            // 0..6
  const int precision = 2 + static_cast<int>(r / 7 % 17);  // 2..18
  const int width = static_cast<int>(r / 119 % 13);
  const int general = 1 + static_cast<int>(r / 1547 % 18);  // 1..18
  auto check = [&](std::string_view call, const std::string& fast,
                   const std::string& reference) {
    if (fast != reference) mismatches.Add(call, x, fast, reference);
  };
  check("WriteFixed", WriteFixed(x, width, decimals),
        ReferenceWriteFixed(x, width, decimals));
  const FixedOptions fixed{
      .precision = precision, .digits = decimals, .decimal = ','};
  check("FormatFixed", FormatFixed(x, fixed), ReferenceFormatFixed(x, fixed));
  const NumberOptions number{
      .precision = precision, .digits = decimals, .separators = kPolish};
  check("FormatNumber", FormatNumber(x, number),
        ReferenceFormatNumber(x, number));
  check("FormatGeneral", FormatGeneral(x, {.precision = general}),
        ReferenceFormatGeneral(x, {.precision = general}));
  return 4;
}

// Random values of one kind, drawn from a seeded generator; `share` of
// the samples per kind.
struct Kind {
  std::string_view name;
  long double (*draw)(std::mt19937_64&);
  double share = 1;
};

double Uniform(std::mt19937_64& rng, double low, double high) {
  return std::uniform_real_distribution<double>(low, high)(rng);
}

// A decimal with `decimals` places up to `limit`, as the data file's reader
// gives it: the double nearest to it, sometimes moved a unit in the last
// place or two either way, and each sign.
double Decimal(std::mt19937_64& rng, double limit, int decimals) {
  const double scale = std::pow(10.0, decimals);
  const uint64_t units = rng() % static_cast<uint64_t>(limit * scale + 1);
  double x = static_cast<double>(units) / scale;
  const uint64_t r = rng();
  for (uint64_t step = 0; step < r % 3; ++step) {
    x = std::nextafter(x, (r & 4) != 0 ? HUGE_VAL : -HUGE_VAL);
  }
  return (r & 8) != 0 ? -x : x;
}

// Half uniform in [0, limit), half decimals with 0 to 4 places.
double RangeValue(std::mt19937_64& rng, double limit) {
  if (rng() % 2 == 0) return Uniform(rng, 0, limit) * (rng() % 4 ? 1 : -1);
  return Decimal(rng, limit, static_cast<int>(rng() % 5));
}

long double Position(std::mt19937_64& rng) { return RangeValue(rng, 1e6); }
long double Millimetres(std::mt19937_64& rng) { return RangeValue(rng, 1e4); }
long double Pressure(std::mt19937_64& rng) { return RangeValue(rng, 100); }

// Ratios of two millimetre values (depth / wall), as computed, and plain
// values in [0, 2).
long double Ratio(std::mt19937_64& rng) {
  if (rng() % 2 == 0) return RangeValue(rng, 2);
  const double depth = static_cast<double>(rng() % 300 + 1) / 10;
  const double wall = static_cast<double>(rng() % 300 + 1) / 10;
  return depth / wall;
}

// Any finite double, half of them from 2^-40 to 2^70 (around the range the
// integer expansion covers), half from the whole exponent range.
long double WideExponent(std::mt19937_64& rng) {
  const int exponent = rng() % 2 == 0 ? -40 + static_cast<int>(rng() % 111)
                                      : -1074 + static_cast<int>(rng() % 2098);
  const double significand = Uniform(rng, 0.5, 1.0);
  return std::ldexp(significand, exponent) * (rng() % 2 ? 1 : -1);
}

// Long doubles that no double holds: random 64-bit significands around the
// integer expansion's range, and chart ticks computed in long double.
long double LongDouble(std::mt19937_64& rng) {
  if (rng() % 2 == 0) {
    const long double significand =
        static_cast<long double>(rng() | (uint64_t{1} << 63));
    const int exponent = -40 + static_cast<int>(rng() % 111) - 64;
    return std::ldexp(significand, exponent) * (rng() % 2 ? 1 : -1);
  }
  const long double step = static_cast<long double>(rng() % 50 + 1) *
                           std::pow(10.0L, static_cast<int>(rng() % 7) - 3);
  return static_cast<long double>(rng() % 100) * step +
         static_cast<long double>(Decimal(rng, 10, 2));
}

void PrintTo(const Kind& kind, std::ostream* os) { *os << kind.name; }

const Kind kKinds[] = {
    {"Positions", Position},
    {"Millimetres", Millimetres},
    {"Ratios", Ratio},
    {"Pressures", Pressure},
    {"WideExponents", WideExponent},
    {"LongDoubles", LongDouble, 0.25},
};

class RandomValues : public testing::TestWithParam<Kind> {};

TEST_P(RandomValues, FastFormsMatchTheReference) {
  const Kind& kind = GetParam();
  const auto count = static_cast<int64_t>(SamplesPerKind() * kind.share);
  const int threads =
      static_cast<int>(std::max(2u, std::thread::hardware_concurrency()));
  Mismatches mismatches;
  std::vector<int64_t> compared(threads);
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    workers.emplace_back([&, t] {
      std::mt19937_64 rng(std::hash<std::string_view>()(kind.name) + t);
      for (int64_t i = t; i < count; i += threads) {
        compared[t] += CompareEveryForm(kind.draw(rng), rng, mismatches);
      }
    });
  }
  for (std::thread& worker : workers) worker.join();
  int64_t total = 0;
  for (int64_t c : compared) total += c;
  std::cout << kind.name << ": " << count << " values, " << total
            << " comparisons\n";
}

INSTANTIATE_TEST_SUITE_P(Kinds, RandomValues, testing::ValuesIn(kKinds),
                         test_support::RowName<Kind>);

// x = a / 2^t with a odd has exactly t decimals, the last one a 5. With s
// significant digits in all it lies on the tie of the cut to s - 1 digits,
// or, for s = 19, on the tie of the 18-digit expansion itself. TieValue
// draws such an x with a below `limit` (2^53 gives doubles), or returns 0
// when no a fits. For t = 0 it draws an integer ending in 5.
long double TieValue(std::mt19937_64& rng, int significant, int t,
                     long double limit) {
  const int exponent = significant - t;  // digits before the point
  const long double low =
      std::ldexp(std::pow(10.0L, exponent - 1), t);  // a >= 10^(E-1) 2^t
  const long double high =
      std::min(std::ldexp(std::pow(10.0L, exponent), t), limit);
  if (std::ceil(low) >= high - 1) return 0;
  const long double span = high - std::ceil(low) - 1;
  long double a =
      std::ceil(low) +
      std::floor(std::uniform_real_distribution<long double>(0, span)(rng));
  if (t == 0) {
    a = std::floor(a / 10) * 10 + 5;
  } else if (std::fmod(a, 2) == 0) {
    a += 1;
  }
  return std::ldexp(a, -t);
}

// The significant digits of x written out in full (exact: x has at most
// `decimals` decimals).
std::string AllDigits(long double x, int decimals) {
  char buffer[128];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, std::fabs(x),
                                 std::chars_format::fixed, decimals)
                       .ptr;
  std::string digits;
  for (const char* c = buffer; c != end; ++c) {
    if (*c != '.' && !(digits.empty() && *c == '0')) digits += *c;
  }
  return digits;
}

// Ties counted by the call whose rounding they decide: a name and, where
// they apply, the precision and the decimal count.
class TieCounts {
 public:
  void Count(std::string_view call, int precision = -1, int decimals = -1) {
    ++counts_[{std::string(call), precision}][decimals];
  }
  void Print() const {
    for (const auto& [call, by_decimals] : counts_) {
      std::cout << call.first;
      if (call.second >= 0) std::cout << " p=" << call.second;
      std::cout << " ties";
      for (const auto& [decimals, count] : by_decimals) {
        std::cout << (decimals >= 0 ? " d=" + std::to_string(decimals) : "")
                  << ": " << count;
      }
      std::cout << "\n";
    }
  }

 private:
  std::map<std::pair<std::string, int>, std::map<int, int64_t>> counts_;
};

// Compares the forms whose cut falls at digit `cut` of x (E digits before
// the point): WriteFixed with cut - E decimals, FormatFixed and FormatNumber
// with every precision and decimal count that cut there, FormatGeneral with
// that precision.
void CompareAtCut(long double x, int cut, int exponent, TieCounts& counts,
                  Mismatches& mismatches) {
  auto check = [&](std::string_view call, const std::string& fast,
                   const std::string& reference) {
    if (fast != reference) mismatches.Add(call, x, fast, reference);
  };
  const int write_decimals = cut - exponent;
  if (write_decimals >= 0 && write_decimals <= 20) {
    check("WriteFixed", WriteFixed(x, 0, write_decimals),
          ReferenceWriteFixed(x, 0, write_decimals));
    counts.Count("WriteFixed", -1, write_decimals);
  }
  for (int p = 2; p <= 18; ++p) {
    for (int d = 0; d <= 6; ++d) {
      if (std::min(exponent + d, p) != cut) continue;
      const FixedOptions fixed{.precision = p, .digits = d, .decimal = ','};
      check("FormatFixed", FormatFixed(x, fixed),
            ReferenceFormatFixed(x, fixed));
      counts.Count("FormatFixed", p, d);
      const NumberOptions number{
          .precision = p, .digits = d, .separators = kPolish};
      check("FormatNumber", FormatNumber(x, number),
            ReferenceFormatNumber(x, number));
      counts.Count("FormatNumber");
    }
  }
  if (cut >= 1 && cut <= 18) {
    check("FormatGeneral", FormatGeneral(x, {.precision = cut}),
          ReferenceFormatGeneral(x, {.precision = cut}));
    counts.Count("FormatGeneral", cut);
  }
}

TEST(TieValues, FastFormsMatchTheReference) {
  std::mt19937_64 rng(8);
  TieCounts counts;
  Mismatches mismatches;
  int64_t doubles = 0;
  int64_t long_doubles = 0;
  int64_t in_integer_range = 0;
  for (int significant = 2; significant <= 19; ++significant) {
    for (int t = 0; t <= 30; ++t) {
      for (int i = 0; i < 120; ++i) {
        // Two in three are doubles; the others may use all 64 bits of a
        // long double, as ties at the 18th and 19th digit often need.
        const long double limit = i % 3 == 2 ? 0x1p64L : 0x1p53L;
        const long double tie = TieValue(rng, significant, t, limit);
        if (tie == 0) continue;
        // The bounds above are computed in long double: a value drawn at
        // their edge may have a digit too few or too many, and is left out.
        const std::string digits = AllDigits(tie, t);
        if (static_cast<int>(digits.size()) != significant ||
            digits.back() != '5') {
          continue;
        }
        ++(static_cast<long double>(static_cast<double>(tie)) == tie
               ? doubles
               : long_doubles);
        if (tie >= 0x1p-33L && tie < 0x1p60L) ++in_integer_range;
        for (long double x : {tie, -tie}) {
          if (significant <= 18) {
            CompareAtCut(x, significant - 1, significant - t, counts,
                         mismatches);
          } else {
            // A tie of the expansion moves every form's digits.
            for (int k = 0; k < 8; ++k) CompareEveryForm(x, rng, mismatches);
            counts.Count("Every form, on a tie of the 18-digit expansion,");
          }
        }
      }
    }
  }
  std::cout << doubles << " doubles and " << long_doubles
            << " long doubles on a tie, " << in_integer_range
            << " of them from 2^-33 to 2^60\n";
  counts.Print();
}

}  // namespace
}  // namespace tubalis
