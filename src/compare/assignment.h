// Optimal one-to-one assignment between two small sets with the option of
// leaving any member alone, and for every pair chosen how much worse the
// best assignment without that pair would be.
#ifndef TUBALIS_COMPARE_ASSIGNMENT_H_
#define TUBALIS_COMPARE_ASSIGNMENT_H_

#include <vector>

namespace tubalis {

// A pair that may be chosen: row and column from 0, cost at least 0.
struct AssignmentEdge {
  int row = 0;
  int col = 0;
  double cost = 0;
};

// A pair chosen; `gap` is the total cost of the best assignment that does
// not hold this pair less the total cost of the optimal one (at least 0).
struct AssignedPair {
  int row = 0;
  int col = 0;
  double cost = 0;
  double gap = 0;
};

// Chooses pairs among `edges` (at most one per row and per column) that
// minimise the sum of the chosen pairs' costs plus `unpaired_cost` / 2 for
// every row and every column left without a pair: a pair is worth taking
// only when it costs less than `unpaired_cost`. Hungarian algorithm on
// rows + cols nodes: meant for a few hundred at most. Result ordered by row.
//   rows 1, cols 2, edges (0,0) 1 and (0,1) 1.5, unpaired 16
//     -> (0,0) cost 1 gap 0.5   (the other column is nearly as good)
//   rows 1, cols 1, edge (0,0) 3, unpaired 16 -> (0,0) gap 13
//   rows 1, cols 1, edge (0,0) 20, unpaired 16 -> nothing
//   rows 2, cols 2, edges (0,0) 1, (0,1) 2, (1,0) 2, (1,1) 9, unpaired 16
//     -> (0,1) and (1,0), 4 in all (taking the cheapest pair first would
//        leave 1 + 9 = 10); each gap 6
std::vector<AssignedPair> AssignWithGaps(
    int rows, int cols, const std::vector<AssignmentEdge>& edges,
    double unpaired_cost);

}  // namespace tubalis

#endif  // TUBALIS_COMPARE_ASSIGNMENT_H_
