#pragma once
// Closed-form eigen decomposition of symmetric 3 x 3 matrices, as the plane
// fits of point rings need it: the eigenvalues by the trigonometric solution
// of the characteristic cubic, an eigenvector as the null space of
// A - lambda I. Much faster than a singular value decomposition for the
// millions of small fits the mesh reducers and curvature estimators make.

namespace orvena::core {

// The eigenvalues of the symmetric matrix A in ascending order. False when
// A is not finite or a multiple of the identity (all three equal, returned
// in all three).
bool SymmetricEigenvalues3(const double A[3][3], double& smallest, double& middle, double& largest);

// Unit vector spanning the null space of M when M has rank 2: the longest
// cross product of two of its rows. False when the squared length of that
// product is not above minSquaredLength (M of rank 1 or 0 to that
// precision); out is then unchanged.
bool NullVector3(const double M[3][3], double* out, double minSquaredLength);

// Unit eigenvector of the smallest eigenvalue of the symmetric matrix A
// (the normal of the least-squares plane when A is a scatter matrix). A
// repeated smallest eigenvalue (points on a line) gives a vector
// perpendicular to the eigenvector of the largest one; a multiple of the
// identity, a zero or a non-finite matrix gives +z.
void SmallestEigenvector3(const double A[3][3], double* v);

}   // namespace orvena::core
