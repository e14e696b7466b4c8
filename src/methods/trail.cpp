/*
 * Builds the plain-text calculation trail of one defect, and optionally of the cluster it belongs
 * to. ExplainDefect checks the 1-based index, runs a TrailWriter and then appends the cluster
 * section from a TrailCluster whose numbers were computed elsewhere. TrailWriter builds the
 * MethodInput once and assesses all three methods. It replaces the governing method with the one
 * the assessment basis picks. It then writes heading, inputs, one section per method and the
 * verdict, in that order, into one string. Each method section recomputes its terms with
 * ComputeTerms so the trail shows the intermediates behind Pf and Ps.
 */
#include "methods/trail.h"

#include <cmath>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "methods/defect_input.h"
#include "methods/methods.h"
#include "methods/names.h"
#include "methods/trail_numbers.h"

namespace tubalis {
namespace {

// Decimals of each kind of number in the trail.
constexpr int kRatioDigits = 4;     // d/t, A, z, M, Q
constexpr int kStressDigits = 1;    // flow stress, MPa
constexpr int kPressureDigits = 3;  // Pf, Ps, MPa
constexpr int kErfDigits = 3;
constexpr int kLengthDigits = 2;  // allowable length and depth, mm

using Numbers = TrailNumbers;

// The verdict of a defect or cluster whose remaining life is 0, and why;
// empty when it is not to be repaired at once.
std::string AtOnceVerdict(RepairAtOnce why, const Numbers& n, double depth,
                          double wall) {
  // Common prefix of every immediate-repair verdict; the reason follows the colon.
  const std::string head = "do naprawy natychmiast (pozostała trwałość 0): ";
  switch (why) {
    case RepairAtOnce::kNone:
      break;
    // The three depth limits come from DepthLimitRatio, so this text follows them; B31G's is
    // written with "<" because its 0.8 is exclusive, the other two with "≤".
    case RepairAtOnce::kNoMethod:
      return head + "przy d/t = " + n.Fixed(depth / wall, kRatioDigits) +
             " żadna metoda nie ma zastosowania (B31G: d/t < " +
             n.General(DepthLimitRatio(Method::kB31g)) +
             ", zmodyfikowana B31G: d/t ≤ " +
             n.General(DepthLimitRatio(Method::kModifiedB31g)) +
             ", DNV-RP-F101: d/t ≤ " +
             n.General(DepthLimitRatio(Method::kDnvRpF101)) +
             "), więc nie można wykazać, że wytrzyma MAOP";
    case RepairAtOnce::kDepthLimit:
      return head + "głębokość już osiągnęła granicę stosowania metody";
    case RepairAtOnce::kAtMaop:
      return head + "Ps ≤ MAOP już dziś";
  }
  // kNone leaves the switch and yields "", which both callers test to skip the verdict line.
  return "";
}

// Writes one defect's trail into out_; the instance holds the defect's input, its assessed methods
// under the basis, and the number formatter.
class TrailWriter {
 public:
  // Initialisation follows member declaration order: defect_ is bound before input_ is built from
  // it, and basis_applied_ gets its default true before set_'s initialiser lets UnderBasis
  // overwrite it; declaring basis_applied_ after set_ would reset it to true.
  TrailWriter(const Job& job, int index, char decimal,
              std::optional<double> user_smts, AssessmentBasis basis)
      : index_(index),
        defect_(job.Defects[index]),
        user_smts_(user_smts),
        input_(MethodInputFor(job, defect_, user_smts)),
        basis_(basis),
        set_(UnderBasis(AssessAllMethods(input_), basis, basis_applied_)),
        n_(decimal) {}

  // Sections append in reading order; out_ is never cleared, so a second call would append a
  // second copy.
  std::string Run() {
    Heading();
    Inputs();
    for (const Method method : kMethods) MethodSection(method);
    Verdict();
    return out_;
  }

 private:
  void Line(std::string_view text) {
    out_ += "  ";
    out_ += text;
    out_ += '\n';
  }
  // A formula, then its numbers put in, then its value.
  void Formula(std::string_view symbol, std::string_view formula,
               const std::string& numbers, const std::string& value) {
    // The continuation lines are indented by the symbol's length plus one, so their "=" sits under
    // the first line's "=": for "Pf", three spaces.
    Line(std::string(symbol) + " = " + std::string(formula));
    const std::string indent(symbol.size() + 1, ' ');
    Line(indent + "= " + numbers);
    Line(indent + "= " + value);
  }

  std::string Ratio(double x) const { return n_.Fixed(x, kRatioDigits); }
  std::string Pressure(double x) const {
    return n_.Fixed(x, kPressureDigits) + " MPa";
  }
  // An input by its kind: positions and clock 2 decimals at most,
  // dimensions in mm and stresses and pressures in MPa 3.
  std::string In(double x) const { return n_.General(x); }
  std::string Position(double x) const { return n_.Short(x, 2); }
  std::string Mm(double x) const { return n_.Short(x, 3); }
  std::string Mpa(double x) const { return n_.Short(x, 3); }

  // Shows both the defect's own number Nr and its 1-based position in the data file, the index
  // used to pick it.
  void Heading() {
    out_ += "Wada nr " + std::to_string(defect_.Nr) + " (" +
            std::to_string(index_) + ". wada pliku danych), położenie " +
            Position(defect_.Position) + " m, godz. " +
            Position(defect_.Clock) + "\n\n";
  }

  std::string SmtsText() const {
    // Without SMTS the DNV section prints only its rejection note, so the input line says so in
    // advance.
    if (!input_.smts) return "nieznane (DNV-RP-F101 nie jest obliczana)";
    const std::string value = Mpa(*input_.smts) + " MPa";
    if (user_smts_) return value + " (podane przez użytkownika)";
    // A known SMTS not passed by the user is labelled as taken from the line-pipe grade table for
    // this SMYS.
    return value +
           " (z tablicy gatunków rur przewodowych EN ISO 3183 / API 5L dla "
           "SMYS " +
           Mpa(input_.smys) + " MPa)";
  }

  void Inputs() {
    out_ += "Dane\n";
    Line("D = " + Mm(input_.diameter) + " mm (średnica zewnętrzna)");
    Line("t = " + Mm(input_.wall) + " mm (grubość ścianki)");
    Line("d = " + Mm(input_.depth) + " mm (głębokość ubytku)");
    Line("L = " + Mm(input_.length) + " mm (długość ubytku)");
    // d/t is printed only for a finite positive wall, so a zero or bad wall never yields an inf or
    // NaN line.
    if (std::isfinite(input_.wall) && input_.wall > 0) {
      Line("d/t = " + Mm(input_.depth) + " / " + Mm(input_.wall) + " = " +
           Ratio(input_.depth / input_.wall));
    }
    Line("SMYS = " + Mpa(input_.smys) + " MPa");
    Line("SMTS = " + SmtsText());
    Line("MAOP = " + Mpa(input_.maop) + " MPa");
  }

  std::string DepthRatioText(const MethodTerms& terms) const {
    return Ratio(terms.depth_ratio);
  }

  void B31gFormulas(const MethodTerms& terms) {
    Line("S = " + In(1.1) + " · SMYS = " + In(1.1) + " · " + Mpa(input_.smys) +
         " = " + n_.Fixed(terms.flow_stress, kStressDigits) + " MPa");
    // A present bulging factor marks B31G's short form (A ≤ 4). Example: D 762, t 9.525, L 203.2
    // give A = 0.893 · 203.2 / √7258.05 ≈ 2.130, so the 2/3-area formula is printed; an absent
    // factor prints the long form 2 S t / D · (1 − d/t).
    const bool short_defect = terms.bulging_factor.has_value();
    Line("A = " + In(0.893) + " · L / √(D · t) = " + In(0.893) + " · " +
         Mm(input_.length) + " / √(" + Mm(input_.diameter) + " · " +
         Mm(input_.wall) + ") = " + Ratio(terms.length_factor) +
         (short_defect ? " ≤ 4: wada krótka" : " > 4: wada długa"));
    // S is rounded once to one decimal and reused in the substituted line, so it matches the S
    // line above.
    const std::string s = n_.Fixed(terms.flow_stress, kStressDigits);
    const std::string head =
        "2 · " + s + " · " + Mm(input_.wall) + " / " + Mm(input_.diameter);
    const std::string r = DepthRatioText(terms);
    if (short_defect) {
      const std::string m = Ratio(*terms.bulging_factor);
      Line("√(A² + 1) = √(" + Ratio(terms.length_factor) + "² + 1) = " + m);
      Formula(
          "Pf",
          "2 · S · t / D · (1 − 2/3 · d/t) / (1 − 2/3 · (d/t) / √(A² + "
          "1))",
          head + " · (1 − 2/3 · " + r + ") / (1 − 2/3 · " + r + " / " + m + ")",
          Pressure(terms.failure_pressure));
    } else {
      Formula("Pf", "2 · S · t / D · (1 − d/t)", head + " · (1 − " + r + ")",
              Pressure(terms.failure_pressure));
    }
    SafePressureLine(terms);
  }

  // Both B31G variants share Ps = 0.72 Pf; DNV writes its own line with the extra factor 0.9.
  void SafePressureLine(const MethodTerms& terms) {
    Line("Ps = " + In(0.72) + " · Pf = " + In(0.72) + " · " +
         n_.Fixed(terms.failure_pressure, kPressureDigits) + " = " +
         Pressure(terms.safe_pressure));
  }

  void ModifiedFormulas(const MethodTerms& terms) {
    const std::string s = n_.Fixed(terms.flow_stress, kStressDigits);
    Line("S = SMYS + 69 = " + Mpa(input_.smys) + " + 69 = " + s + " MPa");
    const std::string z = Ratio(terms.length_factor);
    // The displayed M formula is chosen by z: the square-root form up to 50, the linear one above.
    // For example, D 508, t 8, L 150 give z = 22500 / 4064 ≈ 5.54, so the square-root form. M
    // itself comes from ComputeTerms.
    const bool below = terms.length_factor <= 50;
    Line("z = L² / (D · t) = " + Mm(input_.length) + "² / (" +
         Mm(input_.diameter) + " · " + Mm(input_.wall) + ") = " + z +
         (below ? " ≤ 50" : " > 50"));
    // Relies on MethodTerms giving M for every computed modified_b31g input; only B31G's long form
    // leaves the bulging factor absent.
    const std::string m = Ratio(*terms.bulging_factor);
    if (below) {
      Line("M = √(1 + " + In(0.6275) + " · z − " + In(0.003375) +
           " · z²) = √(1 + " + In(0.6275) + " · " + z + " − " + In(0.003375) +
           " · " + z + "²) = " + m);
    } else {
      Line("M = " + In(0.032) + " · z + " + In(3.3) + " = " + In(0.032) +
           " · " + z + " + " + In(3.3) + " = " + m);
    }
    const std::string r = DepthRatioText(terms);
    Formula("Pf",
            "2 · S · t / D · (1 − " + In(0.85) + " · d/t) / (1 − " + In(0.85) +
                " · (d/t) / M)",
            "2 · " + s + " · " + Mm(input_.wall) + " / " + Mm(input_.diameter) +
                " · (1 − " + In(0.85) + " · " + r + ") / (1 − " + In(0.85) +
                " · " + r + " / " + m + ")",
            Pressure(terms.failure_pressure));
    SafePressureLine(terms);
  }

  void DnvFormulas(const MethodTerms& terms) {
    // Q uses L / √(D t) without B31G's 0.893. For D 812.8, t 19.1, L 203.2: 203.2 / √15524.48 ≈
    // 1.631, so Q = √(1 + 0.31 · 2.660) ≈ 1.3507.
    const std::string q = Ratio(*terms.bulging_factor);
    Line("Q = √(1 + " + In(0.31) + " · (L / √(D · t))²) = √(1 + " + In(0.31) +
         " · (" + Mm(input_.length) + " / √(" + Mm(input_.diameter) + " · " +
         Mm(input_.wall) + "))²) = " + q);
    const std::string r = DepthRatioText(terms);
    // For DNV, terms.flow_stress holds SMTS, printed here in place of S, and the denominator is D
    // − t rather than D.
    Formula("Pf", "2 · t · SMTS / (D − t) · (1 − d/t) / (1 − (d/t) / Q)",
            "2 · " + Mm(input_.wall) + " · " + Mpa(terms.flow_stress) + " / (" +
                Mm(input_.diameter) + " − " + Mm(input_.wall) + ") · (1 − " +
                r + ") / (1 − " + r + " / " + q + ")",
            Pressure(terms.failure_pressure));
    // Ps is 0.9 · 0.72 = 0.648 Pf: Pf 10.565 gives Ps 6.846 in the D 508, t 8, d 4, L 150 example.
    Line("Ps = " + In(0.9) + " · " + In(0.72) + " · Pf = " + In(0.9) + " · " +
         In(0.72) + " · " + n_.Fixed(terms.failure_pressure, kPressureDigits) +
         " = " + Pressure(terms.safe_pressure));
  }

  std::string LengthText(const MethodResult& result) const {
    // Either the unlimited flag is set or allowable_length is dereferenced below; the call site
    // reaches here only for results with an ERF.
    if (result.allowable_length_unlimited) {
      return "bez ograniczenia (Ps ≥ MAOP przy każdej długości)";
    }
    // Zero has its own wording because it means Ps is below MAOP even for a vanishing length.
    if (*result.allowable_length == 0) return "0 mm (Ps < MAOP już przy L = 0)";
    return n_.Fixed(*result.allowable_length, kLengthDigits) + " mm";
  }

  std::string DepthText(Method method, const MethodResult& result) const {
    const double depth = *result.allowable_depth;
    if (depth == 0) return "0 mm (Ps < MAOP już przy d = 0)";
    std::string text = n_.Fixed(depth, kLengthDigits) + " mm";
    // To tell whether the method's depth limit, not MAOP, bounded the search, it steps to the next
    // double toward t and asks whether the method still applies. For B31G with t 8 and an answer
    // just under 6.4, the next double gives d/t 0.8, where B31G no longer applies, so the limit is
    // named.
    const double deeper = std::nextafter(depth, input_.wall);
    if (!AppliesAtDepthRatio(method, deeper / input_.wall)) {
      text += std::string(" (granica stosowania metody: d/t ") +
              (method == Method::kB31g ? "< " : "≤ ") +
              In(DepthLimitRatio(method)) + ")";
    }
    return text;
  }

  // The method's name and the edition it follows:
  //   "B31G (ASME B31G-1991)", "zmodyfikowana B31G (0,85 dL)",
  //   "DNV-RP-F101 (2010)"
  std::string Heading(Method method) const {
    std::string edition;
    switch (method) {
      case Method::kB31g:
        edition = "ASME B31G-1991";
        break;
      case Method::kModifiedB31g:
        // Modified B31G's edition is "0,85 dL" etc., written through In so its separator follows
        // `decimal`.
        edition = In(0.85) + " dL";
        break;
      case Method::kDnvRpF101:
        edition = "2010";
        break;
    }
    return std::string(MethodTitle(method)) + " (" + edition + ")";
  }

  // Terms are recomputed because MethodResult keeps only Pf, Ps and ERF and not the intermediates
  // the formulas print.
  void MethodSection(Method method) {
    out_ += "\n" + Heading(method) + "\n";
    const MethodResult& result = set_[method];
    const std::optional<MethodTerms> terms = ComputeTerms(method, input_);
    // A formula that cannot take the input has no terms; its note, the rejection reason, is then
    // the section's only line.
    if (!terms) {
      Line(result.note);
      return;
    }
    switch (method) {
      case Method::kB31g:
        B31gFormulas(*terms);
        break;
      case Method::kModifiedB31g:
        ModifiedFormulas(*terms);
        break;
      case Method::kDnvRpF101:
        DnvFormulas(*terms);
        break;
    }
    // No ERF means MAOP is not positive or nothing was computed, so the ERF and both allowable
    // lines are left out together.
    if (result.erf) {
      Line("ERF = MAOP / Ps = " + Mpa(input_.maop) + " / " +
           n_.Fixed(terms->safe_pressure, kPressureDigits) + " = " +
           n_.Fixed(*result.erf, kErfDigits));
      Line("dopuszczalna długość przy MAOP: " + LengthText(result));
      Line("dopuszczalna głębokość przy MAOP: " + DepthText(method, result));
    }
    // An empty note means the method applies without remark; otherwise the note (not applicable,
    // shallow band, no ERF) closes the section.
    Line(result.note.empty() ? std::string("metoda ma zastosowanie")
                             : result.note);
  }

  // The acceptability lines come first; a repair-at-once line follows only when RepairAtOnceOf
  // gives a reason for the defect's own depth, wall and MAOP.
  void Verdict() {
    out_ += "\nWynik\n";
    WhetherAcceptable();
    const std::string at_once =
        AtOnceVerdict(RepairAtOnceOf(set_, input_.depth, input_.wall,
                                     input_.maop),
                      n_, input_.depth, input_.wall);
    if (!at_once.empty()) Line("wada " + at_once);
  }

  void WhetherAcceptable() {
    // No governing method means no method applies under the basis, so there is no Ps or ERF to
    // judge.
    if (!set_.governing) {
      Line(
          "żadna metoda nie ma zastosowania do tej wady: brak metody "
          "rozstrzygającej");
      return;
    }
    const MethodResult& result = set_[*set_.governing];
    std::string why = "najniższe Ps spośród metod, które mają zastosowanie";
    if (basis_ == AssessmentBasis::kDnvRpF101A) {
      // Part A is none of the three: its own part of the trail says
      // whether it governs.
      why += " (spośród trzech metod; podstawa oceny DNV-RP-F101 cz. A: zob. "
             "jej część)";
    } else if (basis_ != AssessmentBasis::kLowest) {
      // For a named basis the reason names it; when it does not apply, the fallback to the lowest
      // Ps is spelled out.
      const std::string named(AssessmentBasisName(basis_));
      why = basis_applied_
                ? "podstawa oceny: " + named
                : "podstawa oceny " + named +
                      " nie ma zastosowania do tej wady, więc " + why;
    }
    Line(std::string(kGoverningTerm) + ": " +
         std::string(MethodTitle(*set_.governing)) + " (" + why + ")");
    Line("Ps = " + Pressure(*result.safe_pressure) + ", MAOP = " +
         Mpa(input_.maop) + " MPa, ERF = " + n_.Fixed(*result.erf, kErfDigits));
    // Judged on Ps itself: an ERF of exactly 1 may hide a Ps a hair below
    // MAOP.
    Line(*result.safe_pressure >= input_.maop
             ? "Ps ≥ MAOP: wada dopuszczalna przy MAOP"
             : "Ps < MAOP: wada niedopuszczalna przy MAOP (naprawa lub "
               "obniżenie ciśnienia)");
  }

  // Static so it can run in the constructor's initialiser list. It takes the set by value,
  // overwrites governing with the basis's choice and reports through `applied` whether the basis's
  // own method governs.
  static MethodSet UnderBasis(MethodSet set, AssessmentBasis basis,
                              bool& applied) {
    const BasisGoverning governing = GoverningUnderBasis(set, basis);
    set.governing = governing.method;
    applied = governing.basis_applied;
    return set;
  }

  const int index_;
  // A reference into job, so the writer must not outlive the Job it was built from.
  const TDefect& defect_;
  const std::optional<double> user_smts_;
  const MethodInput input_;
  const AssessmentBasis basis_;
  bool basis_applied_ = true;
  const MethodSet set_;
  const Numbers n_;
  std::string out_;
};

}  // namespace

// Shorthand: no cluster section, lowest-Ps basis.
std::string ExplainDefect(const Job& job, int index, char decimal,
                          std::optional<double> user_smts) {
  return ExplainDefect(job, index, decimal, user_smts, std::nullopt,
                       AssessmentBasis::kLowest);
}

// Shorthand with a cluster, lowest-Ps basis.
std::string ExplainDefect(const Job& job, int index, char decimal,
                          std::optional<double> user_smts,
                          const std::optional<TrailCluster>& cluster) {
  return ExplainDefect(job, index, decimal, user_smts, cluster,
                       AssessmentBasis::kLowest);
}

std::string ExplainDefect(const Job& job, int index, char decimal,
                          std::optional<double> user_smts,
                          const std::optional<TrailCluster>& cluster,
                          AssessmentBasis basis) {
  // The index is 1-based, 1 to DefectCount; any other value throws InputError before any text is
  // built.
  if (index < 1 || index > job.DefectCount) {
    throw InputError("Nie ma " + std::to_string(index) +
                     ". wady: plik danych zawiera wad: " +
                     std::to_string(job.DefectCount) + ".");
  }
  std::string out =
      TrailWriter(job, index, decimal, user_smts, basis).Run();
  // The cluster section prints TrailCluster's numbers as given and recomputes nothing.
  if (!cluster) return out;
  const Numbers n(decimal);
  std::string members;
  // Members appear comma-separated in the cluster's own order.
  for (const int number : cluster->members) {
    if (!members.empty()) members += ", ";
    members += std::to_string(number);
  }
  out += "\nKlaster wad nr " + members + " (oceniany jak jedna wada";
  // The number under which the workbook lists it.
  if (cluster->number > 0) {
    out += "; nr " + std::to_string(cluster->number) +
           " w arkuszu „klastry”";
  }
  out += ")\n";
  out += "L = " + n.Fixed(cluster->length_mm, kLengthDigits) +
         " mm (od początku pierwszej do końca ostatniej wady), d = " +
         n.Fixed(cluster->depth_mm, kLengthDigits) +
         " mm (najgłębsza wada), t = " +
         n.Fixed(cluster->wall_mm, kLengthDigits) + " mm (najcieńsza ścianka)\n";
  // DNV rates the cluster on the lowest-Pf span and its mean depth, so its L and d may differ from
  // the whole-cluster values above.
  out += "DNV-RP-F101: odcinek najniższego Pf o długości " +
         n.Fixed(cluster->dnv_span_mm, kLengthDigits) +
         " mm i średniej głębokości " +
         n.Fixed(cluster->dnv_depth_mm, kLengthDigits) + " mm\n";
  for (const Method method : kMethods) {
    const MethodResult& result = cluster->methods[method];
    std::string line = std::string(MethodTitle(method)) + ": ";
    if (result.failure_pressure && result.safe_pressure) {
      line += "Pf = " + n.Fixed(*result.failure_pressure, kPressureDigits) +
              " MPa, Ps = " + n.Fixed(*result.safe_pressure, kPressureDigits) +
              " MPa";
      if (result.erf) line += ", ERF = " + n.Fixed(*result.erf, kErfDigits);
      if (!result.note.empty()) line += "; " + result.note;
    } else {
      line += result.note;
    }
    out += line + "\n";
  }
  if (cluster->methods.governing) {
    const MethodResult& result = cluster->methods[*cluster->methods.governing];
    out += std::string(kGoverningTerm) + " klastra: " +
           std::string(MethodTitle(*cluster->methods.governing)) + ", ERF = " +
           n.Fixed(*result.erf, kErfDigits) + "\n";
    // Whether the basis applied to the cluster comes from TrailCluster; the basis name comes from
    // this call's `basis`.
    if (!cluster->basis_applied) {
      out += "podstawa oceny " + std::string(AssessmentBasisName(basis)) +
             " nie ma zastosowania do klastra: rozstrzyga najniższe Ps\n";
    }
  } else {
    out += "żadna metoda nie ma zastosowania do klastra\n";
  }
  // The cluster is judged for immediate repair on its own deepest depth, thinnest wall and MAOP,
  // not on the defect's.
  const std::string at_once = AtOnceVerdict(
      RepairAtOnceOf(cluster->methods, cluster->depth_mm, cluster->wall_mm,
                     cluster->maop_mpa),
      n, cluster->depth_mm, cluster->wall_mm);
  if (!at_once.empty()) out += "klaster " + at_once + "\n";
  return out;
}

}  // namespace tubalis
