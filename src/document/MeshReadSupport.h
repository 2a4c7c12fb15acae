#pragma once
// Steps shared by the importer's indexed-mesh readers: reading the corners of
// a binary STL in parallel and turning a corner list into welded vertices and
// triangles of a mesh.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class CObjTriMesh;

namespace orvena::document {

class InputFile;

// True when none of the n floats is infinite or not a number.
bool AllFinite(const float* values, size_t n);

// The uint32 at offset 80 of an STL file; bytes missing at the end of a short
// file count as 0.
uint32_t ReadSTLCount(const InputFile& file);

// Reads the 3 x n corners of n binary STL records from offset 84 into
// corners (9 floats per triangle); facet normals and attributes are skipped.
// Reports progress as int(i / n x 1000) before record i at multiples of 200.
// False, with the reason, on a read error or a non-finite coordinate.
bool ReadBinarySTLCorners(const InputFile& file, uint64_t n, float* corners,
                          const std::function<void(int)>& progress, std::string& error);

// Appends the corners to the mesh as an indexed mesh: every distinct position
// one vertex (default colour, zero normal, tag 0), numbered in the order of
// first appearance, exact comparison (+0 and -0 are equal); each three
// consecutive corners one triangle, a last incomplete triangle's corners
// become vertices without triangle. releaseCorners is called once the corner
// list is no longer needed, before the triangles are allocated.
void AppendWeldedCorners(const float* corners, size_t nCorners, CObjTriMesh& mesh,
                         const std::function<void()>& releaseCorners);

// Positions may hold this many triangles' corners: vertex indices are int32.
constexpr uint64_t MaxTrianglesPerRead = (uint64_t{1} << 31) / 3 - 1;

}   // namespace orvena::document
