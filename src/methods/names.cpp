/*
 * Maps the methods, the governing method and interaction-rule keys to the Polish words an engineer
 * reads; each function is a stateless lookup.
 */
#include "methods/names.h"

namespace tubalis {

std::string_view MethodTitle(Method method) {
  switch (method) {
    case Method::kB31g:
      return "B31G";
    case Method::kModifiedB31g:
      return "zmodyfikowana B31G";
    case Method::kDnvRpF101:
      // kDnvRpF101 falls through to the return after the switch, as does any value outside the
      // three.
      break;
  }
  return "DNV-RP-F101";
}

std::string_view GoverningTitle(const MethodSet& set, bool repair_at_once) {
  if (set.governing) return MethodTitle(*set.governing);
  return repair_at_once ? "żadna" : "";
}

std::string_view InteractionRuleTitle(std::string_view key) {
  if (key == "dnv") return "DNV-RP-F101";
  if (key == "none") return "brak";
  return key;
}

}  // namespace tubalis
