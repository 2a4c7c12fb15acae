#pragma once
// Edges whose two triangles turn against each other: the check the tray's
// work model settles its folds with.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

class CObjTriMesh;

namespace orvena::mesh {

// The normals a fold is judged by.
enum class FoldNormals {
    // Unit normals in double precision from the corner positions; a
    // triangle of no area has none, so its edges never fold.
    FromCorners,
    // The triangles' stored normals as they are (UpdateNormals leaves them),
    // their dot in single precision: for a caller whose other steps read the
    // same normals.
    Stored,
};

// The edges of exactly two triangle sides whose normals have a dot below
// cosLimit, as vertex pairs (smaller, larger) in ascending order. An edge of
// one side (a border) or of more than two (non-manifold) is never folded.
// Linear in the triangles: the sides are filed by their smaller vertex, so
// that only the few sides at one vertex are ordered. The result does not
// depend on the thread count.
std::vector<std::array<int32_t, 2>> FindFoldedEdges(const CObjTriMesh& mesh, double cosLimit,
                                                    FoldNormals normals = FoldNormals::FromCorners);
// The same, and sides[e] gets the two triangles of edge e, the lower first
// (sides is replaced; null: not asked for).
std::vector<std::array<int32_t, 2>> FindFoldedEdges(const CObjTriMesh& mesh, double cosLimit, FoldNormals normals,
                                                    std::vector<std::array<int32_t, 2>>* sides);
// The same, judged by the caller's normals (normals[t] of triangle t, unit
// or (0, 0, 0) for none; the dot in double precision): for a caller that
// has them already (fewer normals than triangles throw std::length_error).
std::vector<std::array<int32_t, 2>> FindFoldedEdges(const CObjTriMesh& mesh, double cosLimit,
                                                    std::span<const std::array<double, 3>> normals,
                                                    std::vector<std::array<int32_t, 2>>* sides = nullptr);

}   // namespace orvena::mesh
