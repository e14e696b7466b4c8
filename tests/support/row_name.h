// Rows of table tests (TEST_P over a table of cases) go by their `name`:
// in the test's name, so that a failing row is named and can be run alone
// (--gtest_filter='*/DeepShort'), and wherever googletest prints a row.
//   INSTANTIATE_TEST_SUITE_P(Rows, Test, ::testing::ValuesIn(kCases),
//                            RowName<Case>);
// A test file brings both in beside its rows, where googletest looks for
// PrintTo: using test_support::PrintTo; using test_support::RowName;
#ifndef TUBALIS_TESTS_SUPPORT_ROW_NAME_H_
#define TUBALIS_TESTS_SUPPORT_ROW_NAME_H_

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tubalis::test_support {

template <class Row>
std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  return std::string(info.param.name);
}

template <class Row>
requires requires(const Row& row) { row.name; }
void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

}  // namespace tubalis::test_support

#endif  // TUBALIS_TESTS_SUPPORT_ROW_NAME_H_
