#pragma once
// Vertices of the convex hull of a point set (quickhull, Barber, Dobkin and
// Huhdanpaa 1996), for programs whose constraints are affine in the points:
// a point inside the hull only repeats what its hull's vertices demand, so
// the program over the vertices has the same feasible set.
//
// The vertices come back as ascending indices into the input. Arithmetic is
// in doubles with a tolerance relative to the points' extent: points within
// it of a face count as on it. Where the hull is flat or unclear (fewer than
// four points off a plane, duplicates only, a horizon that is not one loop)
// every index comes back, which is never wrong for such programs, only
// slower.

#include <vector>

namespace orvena::fitting {

// Hull vertices of points in space (x y z triples, `count` points).
std::vector<int> ConvexHullVertices3D(const float* xyz, int count);

}   // namespace orvena::fitting
