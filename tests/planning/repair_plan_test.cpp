/*
 * Checks RepairOrder, which returns the indices of PlanLine entries in repair order. Helpers build
 * entries with a computed finite life, a computed life without years, or no computed life. The
 * tests fix how life, ERF and input position decide the order.
 */
#include "planning/repair_plan.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace tubalis {
namespace {

using ::testing::ElementsAre;

PlanLine Finite(double years, std::optional<double> erf) {
  PlanLine line;
  line.life.computed = true;
  line.life.years = years;
  line.erf = erf;
  return line;
}

// Leaves years unset, which RepairOrder ranks after every finite life however long.
PlanLine Unlimited(std::optional<double> erf) {
  PlanLine line;
  line.life.computed = true;
  line.erf = erf;
  return line;
}

PlanLine NotComputed() { return PlanLine{}; }

TEST(RepairOrder, ShortestLifeFirstThenHighestErf) {
  const std::vector<PlanLine> lines = {Finite(5, 1.1), Unlimited(0.5),
                                       Finite(2, 0.9), Finite(2, 1.3),
                                       NotComputed()};
  // Indices 3 and 2 share life 2, and 3 goes first on ERF 1.3 against 0.9; then life 5, then the
  // unlimited entry, then the uncomputed one.
  EXPECT_THAT(RepairOrder(lines), ElementsAre(3, 2, 0, 1, 4));
}

TEST(RepairOrder, UnlimitedAfterEveryFiniteLifeHowEverLong) {
  const std::vector<PlanLine> lines = {Unlimited(2.0), Finite(1e300, 0.1),
                                       Finite(0, 0.2), Unlimited(3.0)};
  // Both unlimited entries tie on life, so ERF 3.0 puts index 3 before index 0.
  EXPECT_THAT(RepairOrder(lines), ElementsAre(2, 1, 3, 0));
}

TEST(RepairOrder, MissingErfAfterTheOthersAndFullTiesKeepInputOrder) {
  const std::vector<PlanLine> lines = {
      Finite(1, std::nullopt), Finite(1, 0.8), Finite(1, 0.8),
      Finite(1, std::nullopt), NotComputed(),  NotComputed()};
  EXPECT_THAT(RepairOrder(lines), ElementsAre(1, 2, 0, 3, 4, 5));
  EXPECT_TRUE(RepairOrder({}).empty());
}

// Life 0 is a repair due today; an entry no method applies to cannot even
// be shown to hold, so it heads the plan, then the highest ERF.
TEST(RepairOrder, AtLifeZeroNoMethodFirstThenHighestErf) {
  const std::vector<PlanLine> lines = {Finite(0, 1.2), Finite(0, std::nullopt),
                                       Finite(0, 1.5), Finite(1, std::nullopt),
                                       Finite(0, std::nullopt), Finite(1, 0.9)};
  // Life 0 entries without ERF (1, 4) lead in input order, but at life 1 the missing ERF of index
  // 3 falls behind index 5's ERF 0.9.
  EXPECT_THAT(RepairOrder(lines), ElementsAre(1, 4, 2, 0, 5, 3));
}

}  // namespace
}  // namespace tubalis
