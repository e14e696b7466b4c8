#include "compare/assignment.h"

#include <algorithm>
#include <cassert>
#include <limits>

namespace tubalis {

namespace {

// The partial assignment is solved as a perfect one on a square matrix of
// rows + cols: row r may also take its own "alone" column (cols + r), column
// c may also be taken by its own "alone" row (rows + c), and the alone rows
// and alone columns pair with each other at no cost. A pair absent from
// the edges costs kAbsent, which no optimum can afford, since leaving
// everything alone is always possible at a finite cost.
constexpr double kAbsent = 1e12;

class Square {
 public:
  Square(int rows, int cols, const std::vector<AssignmentEdge>& edges,
         double unpaired_cost)
      : n_(rows + cols), cost_(static_cast<size_t>(n_) * n_, kAbsent) {
    const double alone = unpaired_cost / 2;
    for (const AssignmentEdge& e : edges) {
      assert(e.row >= 0 && e.row < rows && e.col >= 0 && e.col < cols);
      assert(e.cost >= 0);
      At(e.row, e.col) = std::min(At(e.row, e.col), e.cost);
    }
    for (int r = 0; r < rows; ++r) At(r, cols + r) = alone;
    for (int c = 0; c < cols; ++c) {
      At(rows + c, c) = alone;
      for (int d = cols; d < n_; ++d) At(rows + c, d) = 0;
    }
  }
  int n() const { return n_; }
  double& At(int row, int col) {
    return cost_[static_cast<size_t>(row) * n_ + col];
  }
  double At(int row, int col) const {
    return cost_[static_cast<size_t>(row) * n_ + col];
  }

 private:
  int n_;
  std::vector<double> cost_;
};

struct Solution {
  std::vector<int> col_of_row;
  std::vector<int> row_of_col;
  std::vector<double> u, v;  // cost(r, c) - u[r] - v[c] >= 0, 0 when paired
};

// The Hungarian algorithm with potentials (shortest augmenting paths),
// O(n^3).
Solution Solve(const Square& a) {
  const int n = a.n();
  const double inf = std::numeric_limits<double>::infinity();
  // 1-based as the classic formulation: column 0 is the virtual start.
  std::vector<double> u(n + 1, 0), v(n + 1, 0), min_to(n + 1);
  std::vector<int> row_of(n + 1, 0), way(n + 1, 0);
  std::vector<char> used(n + 1);
  for (int r = 1; r <= n; ++r) {
    row_of[0] = r;
    int c0 = 0;
    std::fill(min_to.begin(), min_to.end(), inf);
    std::fill(used.begin(), used.end(), 0);
    do {
      used[c0] = 1;
      const int r0 = row_of[c0];
      double delta = inf;
      int c1 = 0;
      for (int c = 1; c <= n; ++c) {
        if (used[c]) continue;
        const double reduced = a.At(r0 - 1, c - 1) - u[r0] - v[c];
        if (reduced < min_to[c]) {
          min_to[c] = reduced;
          way[c] = c0;
        }
        if (min_to[c] < delta) {
          delta = min_to[c];
          c1 = c;
        }
      }
      for (int c = 0; c <= n; ++c) {
        if (used[c]) {
          u[row_of[c]] += delta;
          v[c] -= delta;
        } else {
          min_to[c] -= delta;
        }
      }
      c0 = c1;
    } while (row_of[c0] != 0);
    do {
      const int c1 = way[c0];
      row_of[c0] = row_of[c1];
      c0 = c1;
    } while (c0 != 0);
  }
  Solution s;
  s.col_of_row.assign(n, -1);
  s.row_of_col.assign(n, -1);
  s.u.assign(u.begin() + 1, u.end());
  s.v.assign(v.begin() + 1, v.end());
  for (int c = 1; c <= n; ++c) {
    s.row_of_col[c - 1] = row_of[c] - 1;
    s.col_of_row[row_of[c] - 1] = c - 1;
  }
  return s;
}

// The cheapest change of the optimum that drops the pair (row, col): an
// alternating cycle through it. With the optimal potentials every pair's
// reduced cost is at least 0 and the chosen pairs' is 0, so the cycle's
// extra cost is the shortest path (Dijkstra) from `row` over pairs not
// chosen, coming back through chosen ones, to `col`, not using (row, col).
double Gap(const Square& a, const Solution& s, int row, int col) {
  const int n = a.n();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<double> dist(n, inf);  // to each column
  std::vector<char> done(n, 0);
  auto relax_from = [&](int r, double base) {
    for (int c = 0; c < n; ++c) {
      if (done[c] || (r == row && c == col) || a.At(r, c) >= kAbsent) continue;
      const double reduced = std::max(0.0, a.At(r, c) - s.u[r] - s.v[c]);
      dist[c] = std::min(dist[c], base + reduced);
    }
  };
  relax_from(row, 0);
  for (;;) {
    int next = -1;
    for (int c = 0; c < n; ++c) {
      if (!done[c] && dist[c] < inf && (next < 0 || dist[c] < dist[next])) {
        next = c;
      }
    }
    if (next < 0) return inf;  // cannot happen: "alone" is always open
    if (next == col) return dist[col];
    done[next] = 1;
    relax_from(s.row_of_col[next], dist[next]);
  }
}

}  // namespace

std::vector<AssignedPair> AssignWithGaps(
    int rows, int cols, const std::vector<AssignmentEdge>& edges,
    double unpaired_cost) {
  std::vector<AssignedPair> pairs;
  if (rows == 0 || cols == 0 || edges.empty()) return pairs;
  const Square a(rows, cols, edges, unpaired_cost);
  const Solution s = Solve(a);
  for (int r = 0; r < rows; ++r) {
    const int c = s.col_of_row[r];
    if (c >= cols) continue;  // left alone
    assert(a.At(r, c) < kAbsent);
    pairs.push_back({r, c, a.At(r, c), Gap(a, s, r, c)});
  }
  return pairs;
}

}  // namespace tubalis
