// The Polish names an engineer reads for the methods, the interaction rules
// and the governing method, in one place for the window, the workbook and
// the calculation trail. JSON and the batch command's options keep the
// code forms (MethodKey, InteractionRuleName).
#ifndef TUBALIS_METHODS_NAMES_H_
#define TUBALIS_METHODS_NAMES_H_

#include <string_view>

#include "methods/methods.h"

namespace tubalis {

// The method's short name (UTF-8):
//   kB31g -> "B31G", kModifiedB31g -> "zmodyfikowana B31G",
//   kDnvRpF101 -> "DNV-RP-F101"
std::string_view MethodTitle(Method method);

// The term for the governing method, everywhere.
inline constexpr std::string_view kGoverningTerm = "metoda rozstrzygająca";

// The governing method's cell in a table: its MethodTitle, "żadna" where
// no method applies and the defect is to be repaired at once, "" where no
// method applies otherwise.
std::string_view GoverningTitle(const MethodSet& set, bool repair_at_once);

// An interaction rule by its key ("dnv", "6t", "none"), as the user reads
// it: "DNV-RP-F101", "6t", "brak"; any other key as it is.
std::string_view InteractionRuleTitle(std::string_view key);

}  // namespace tubalis

#endif  // TUBALIS_METHODS_NAMES_H_
