// The number forms per call, fast against the digit-by-digit reference, on
// the values a listing of a 1000-defect job writes: positions with three
// decimals up to 10^6 m, lengths, widths, depths and walls in mm, pressures,
// reduction ratios and chart tick values held in long double. Each
// iteration formats one number, so the time shown is the time per number.
// Target: the fast forms several times faster than the reference.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "common/number_forms.h"
#include "common/number_forms_reference.h"

namespace tubalis {
namespace {

using number_forms_internal::ReferenceFormatFixed;
using number_forms_internal::ReferenceFormatGeneral;
using number_forms_internal::ReferenceFormatNumber;
using number_forms_internal::ReferenceWriteFixed;

// Values as the data file and the assessment give them: decimals read into
// doubles, and quotients computed from them.
const std::vector<long double>& ListingValues() {
  static const std::vector<long double> values = [] {
    std::mt19937_64 rng(20240611);
    std::vector<long double> v;
    for (int i = 0; i < 4096; ++i) {
      switch (i % 8) {
        case 0:  // position [m], three decimals
          v.push_back(static_cast<double>(rng() % 1'000'000'000) / 1000);
          break;
        case 1:  // length, width [mm], one decimal
          v.push_back(static_cast<double>(rng() % 100'000) / 10);
          break;
        case 2:  // depth, wall [mm]
          v.push_back(static_cast<double>(rng() % 300) / 10);
          break;
        case 3:  // clock [h]
          v.push_back(static_cast<double>(rng() % 120) / 10);
          break;
        case 4:  // safe pressure [MPa], computed
          v.push_back(static_cast<double>((rng() % 10000) / 100.0L *
                                          (0.5L + (rng() % 500) / 1000.0L)));
          break;
        case 5:  // reduction, computed ratio
          v.push_back(static_cast<double>(rng() % 1000 + 1) /
                      static_cast<double>(rng() % 1000 + 1000));
          break;
        case 6:  // chart tick held in long double
          v.push_back(static_cast<long double>(rng() % 50) * 0.02L + 0.1L);
          break;
        default:  // zero (an empty field)
          v.push_back(0);
          break;
      }
    }
    return v;
  }();
  return values;
}

template <class Form>
void RunForm(benchmark::State& state, Form form) {
  const std::vector<long double>& values = ListingValues();
  size_t i = 0;
  for (auto _ : state) {
    std::string text = form(values[i]);
    benchmark::DoNotOptimize(text.data());
    i = (i + 1) % values.size();
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_WriteFixedReference(benchmark::State& state) {
  RunForm(state, [](long double x) { return ReferenceWriteFixed(x, 8, 2); });
}
void BM_WriteFixedFast(benchmark::State& state) {
  RunForm(state, [](long double x) { return WriteFixed(x, 8, 2); });
}

constexpr FixedOptions kFixed{.precision = 4, .digits = 1, .decimal = ','};

void BM_FormatFixedReference(benchmark::State& state) {
  RunForm(state, [](long double x) { return ReferenceFormatFixed(x, kFixed); });
}
void BM_FormatFixedFast(benchmark::State& state) {
  RunForm(state, [](long double x) { return FormatFixed(x, kFixed); });
}

constexpr NumberOptions kNumber{
    .precision = 15, .digits = 2, .separators = {',', '\xA0'}};

void BM_FormatNumberReference(benchmark::State& state) {
  RunForm(state,
          [](long double x) { return ReferenceFormatNumber(x, kNumber); });
}
void BM_FormatNumberFast(benchmark::State& state) {
  RunForm(state, [](long double x) { return FormatNumber(x, kNumber); });
}

constexpr GeneralOptions kGeneral{.decimal = ','};

void BM_FormatGeneralReference(benchmark::State& state) {
  RunForm(state,
          [](long double x) { return ReferenceFormatGeneral(x, kGeneral); });
}
void BM_FormatGeneralFast(benchmark::State& state) {
  RunForm(state, [](long double x) { return FormatGeneral(x, kGeneral); });
}

BENCHMARK(BM_WriteFixedReference);
BENCHMARK(BM_WriteFixedFast);
BENCHMARK(BM_FormatFixedReference);
BENCHMARK(BM_FormatFixedFast);
BENCHMARK(BM_FormatNumberReference);
BENCHMARK(BM_FormatNumberFast);
BENCHMARK(BM_FormatGeneralReference);
BENCHMARK(BM_FormatGeneralFast);

}  // namespace
}  // namespace tubalis
