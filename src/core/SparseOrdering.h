#pragma once
// Fill-reducing elimination order for sparse matrices whose unknowns sit at
// points in space (mesh vertices): nested dissection by coordinate cuts.

#include <vector>

// The elimination order of the n unknowns of a square matrix with symmetric
// pattern, given as compressed rows (0-based), with the unknowns' positions
// (x, y, z per unknown). The unknowns are split at the median along the
// longest side of their bounding box; those of one half coupled to the other
// half form the separator, eliminated after both halves, which are ordered
// the same way in turn. Small parts keep their given order. The result is a
// permutation of 0 … n-1 and depends only on the arguments; empty when a
// position is not finite.
std::vector<int> NestedDissectionOrder(int n, const int* rowStart, const int* columnIndex, const float* xyz);
