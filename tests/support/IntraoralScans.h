#pragma once
// Two overlapping partial intraoral scans of the synthetic jaw with crowns
// (SyntheticJaw.h), for the feature matching, the scan merging and the merge
// tool. The arch is cut by the angle round its centre: the first scan holds
// its left part, the second its right part, and they share the front teeth.
// The crowns carry cusps, fissures and furrows (the curvature features of
// real teeth; the jaw's own crowns are smooth domes). The two come from jaws of different
// noise and a slightly different triangle count, so that no vertex of one is
// a vertex of the other, as with two real scans. Open meshes, outward
// orientation, normals and bounding boxes computed.
//
// Motions are rotations row by row with a translation, p -> R·p + t.
//
// Needs only the objects library, so the benchmarks compile it too.

#include <cstdint>
#include <vector>

#include "objects/CObjTriMesh.h"

namespace orvena::test {

struct ScanMotion {
    float R[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float t[3] = {0, 0, 0};
    void Apply(const float* p, float* out) const;
};

struct IntraoralScanPair {
    CObjTriMesh first;    // the left part: the reference
    CObjTriMesh second;   // the right part, moved by `motion`
    ScanMotion motion;    // what moved `second` from its place on the jaw
    // Vertices of `second` inside the shared part of the arch.
    std::vector<int> secondOverlap;
    // Vertices of `first` inside the shared part of the arch.
    std::vector<int> firstOverlap;
};

// The scans span `arch` of the whole arch together (1: from end to end;
// less: a part around the front teeth), each 65 % of that, sharing the
// middle 30 %. Real scans are dense; the curvature features need about
// 300 k triangles over a whole-arch scan, so the smaller variants cut a
// shorter piece of arch instead of a coarser one. Cheap for unit tests, and
// 150 k triangles per scan for the benchmark.
struct IntraoralScanSize {
    int triangles;   // per scan
    float arch;
};
constexpr IntraoralScanSize SmallScans{150000, 0.5f};
constexpr IntraoralScanSize BenchScans{150000, 0.5f};

// The two scans with about `size.triangles` triangles each, the second not
// moved (identity motion). The same arguments give the same meshes bit for
// bit.
IntraoralScanPair MakeIntraoralScans(IntraoralScanSize size = SmallScans, uint32_t seed = 1u);
// The same with `triangles` per scan over half the arch.
constexpr int SmallScanTriangles = SmallScans.triangles;
constexpr int BenchScanTriangles = BenchScans.triangles;
IntraoralScanPair MakeIntraoralScans(int triangles, uint32_t seed = 1u);

// A rigid motion of a random axis, an angle of up to maxAngleDeg about the
// point `centre` and a shift of up to maxShiftMm per axis, drawn from a
// generator seeded by `seed`: the same seed gives the same motion.
ScanMotion MakeRandomMotion(uint32_t seed, float maxAngleDeg, float maxShiftMm, const float* centre);

// The mean of the mesh's vertices (0 for none).
void ScanCentre(const CObjTriMesh& mesh, float* centre);

// Moves the mesh (vertices, vertex and triangle normals, bounding box).
void MoveScan(CObjTriMesh& mesh, const ScanMotion& motion);

// Moves `second` by the motion, after whatever moved it before; the pair's
// motion becomes the whole motion from the jaw. Returns it.
ScanMotion MoveSecondScan(IntraoralScanPair& pair, const ScanMotion& motion);
// The same with MakeRandomMotion about the second scan's centre.
ScanMotion MoveSecondScanRandomly(IntraoralScanPair& pair, uint32_t seed, float maxAngleDeg = 30.0f,
                                  float maxShiftMm = 10.0f);

// The largest distance between the second scan's overlap vertices moved by
// (R, t) (row by row) and where they lie on the jaw: the error of an
// alignment that was to undo the pair's motion.
float OverlapAlignmentError(const IntraoralScanPair& pair, const float* R, const float* t);

}   // namespace orvena::test
