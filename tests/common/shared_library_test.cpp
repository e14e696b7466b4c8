/*
 * Tests SharedLibrary on the C library, named by glibc's LIBC_SO, then on a library that cannot be
 * opened and on symbols that are missing. Bind writes the looked-up function into a typed pointer,
 * or null when the lookup fails. failure() is empty after success, names the library and the
 * loader's reason when opening fails, and otherwise names the first function not found.
 */
#include "common/shared_library.h"

#include <gnu/lib-names.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace tubalis {
namespace {

TEST(SharedLibrary, CallsAFunctionOfTheOpenedLibrary) {
  SharedLibrary c(LIBC_SO);
  decltype(&std::strlen) length = nullptr;
  c.Bind(length, "strlen");
  ASSERT_NE(length, nullptr);
  EXPECT_EQ(length("rurka"), 5u);
  EXPECT_EQ(c.failure(), "");
}

TEST(SharedLibrary, NamesALibraryItCannotOpen) {
  SharedLibrary missing("libtubalis-nie-ma.so.1");
  // Starts non-null so the test can see Bind clear it when the library never opened.
  decltype(&std::strlen) length = &std::strlen;
  missing.Bind(length, "strlen");
  EXPECT_EQ(length, nullptr);
  EXPECT_EQ(
      missing.failure().rfind("brak biblioteki libtubalis-nie-ma.so.1 (", 0),
      0u)
      << missing.failure();
  // The loader's own reason follows, naming the file it looked for.
  EXPECT_NE(missing.failure().find("libtubalis-nie-ma.so.1:"),
            std::string::npos)
      << missing.failure();
}

TEST(SharedLibrary, NamesTheFirstFunctionTheLibraryLacks) {
  SharedLibrary c(LIBC_SO);
  decltype(&std::strlen) first = nullptr, second = nullptr, found = nullptr;
  c.Bind(first, "tubalis_nie_ma");
  // strlen is bound between two misses, and failure() must still name only the first miss.
  c.Bind(found, "strlen");
  c.Bind(second, "tubalis_tez_nie_ma");
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(second, nullptr);
  EXPECT_NE(found, nullptr);
  EXPECT_EQ(c.failure(), std::string("biblioteka ") + LIBC_SO +
                             " nie ma funkcji tubalis_nie_ma");
}

}  // namespace
}  // namespace tubalis
