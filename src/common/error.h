// Failures of the system. Every failure is an exception derived from Error;
// what() is the whole sentence the user reads (UTF-8), naming the file,
// line, field or value concerned.
#ifndef TUBALIS_COMMON_ERROR_H_
#define TUBALIS_COMMON_ERROR_H_

#include <stdexcept>
#include <string>

namespace tubalis {

class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The inspection data file could not be read (cannot be opened, a read
// error, a malformed field, too many defects). `line` is the 1-based line of
// the file where the reading stopped, 0 when no line applies.
class DataFileError : public Error {
 public:
  DataFileError(const std::string& message, int line)
      : Error(message), line_(line) {}
  int line() const { return line_; }

 private:
  int line_;
};

// A vendor's tally (CSV or XLSX report) could not be read: the file cannot
// be opened, is no CSV or XLSX, lacks a needed column, or a cell cannot be
// read. `row` is the report's row (a CSV record's ordinal or a sheet's row
// number) and `column` its 1-based column, each 0 when none applies.
class TallyError : public Error {
 public:
  TallyError(const std::string& message, int row = 0, int column = 0)
      : Error(message), row_(row), column_(column) {}
  int row() const { return row_; }
  int column() const { return column_; }

 private:
  int row_;
  int column_;
};

// Division by zero, an invalid operation (0/0, square root of a negative
// number) or an overflow: the action ends instead of carrying inf or NaN.
class ArithmeticError : public Error {
 public:
  using Error::Error;
};

// A result file could not be created or written.
class IoError : public Error {
 public:
  using Error::Error;
};

// The text of an entry field is not a number.
class InputError : public Error {
 public:
  using Error::Error;
};

}  // namespace tubalis

#endif  // TUBALIS_COMMON_ERROR_H_
