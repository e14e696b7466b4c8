// ZIP packages in the tests: vendors' XLSX tallies built part by part, and
// the parts of the workbooks the program writes read back.
#ifndef TUBALIS_TESTS_SUPPORT_ZIP_PARTS_H_
#define TUBALIS_TESTS_SUPPORT_ZIP_PARTS_H_

#include <map>
#include <string>

namespace tubalis::test_support {

// A ZIP archive holding `parts` (name -> bytes), deflated as a spreadsheet
// program stores them. Throws std::runtime_error when libzip fails, which
// fails the test that asked for it.
std::string ZipArchive(const std::map<std::string, std::string>& parts);

// The bytes of one part of the package at `package`
// ("xl/worksheets/sheet1.xml"); empty when the package cannot be opened or
// holds no such part.
std::string ReadZipPart(const std::string& package, const char* part);

}  // namespace tubalis::test_support

#endif  // TUBALIS_TESTS_SUPPORT_ZIP_PARTS_H_
