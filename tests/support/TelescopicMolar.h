#pragma once
// The library tooth of the telescopic crown tests and benchmarks: a lower
// first molar as the built-in geometry package holds it, an open crown
// surface about 10.7 x 9.8 mm across with five cusps, standing on the xy plane
// (crown part z 0 .. about 8.3, a cervical collar down to z = -2). Needs the
// objects library alone; support/TelescopicPackage.h writes it into a
// package.
//
// Vertex tags, in the bits the freeforming and the reduction read:
// - every vertex: the part of its side, as the weight bit (0x2 buccal -y,
//   0x4 lingual +y, 0x8 mesial -x, 0x10 distal +x) and as the hover and
//   surface bit (that bit shifted left by 10: 0x800 .. 0x4000, bits 11-14);
//   vertices on the edges between two sides carry both sides;
// - the occlusal table and its rim: 0x8000 (bit 15), so the rim holds bit 15
//   with a lateral bit;
// - within CuspRadius of a cusp tip (horizontally) and above the table's
//   rim height less 1: that cusp's bit, 0x20 .. 0x200 (one per vertex).
// Triangle tags: 1 on the crown part (z >= 0), 2 on the cervical collar.
// No vertex has tag 0 or 1.

#include <array>
#include <cstdint>

#include "objects/CObjTriMesh.h"

namespace orvena::test::telescopic {

// The wizard's entry and turn for tooth 36.
inline constexpr const char* MolarEntry = "A6-U23E-36-V01.lit";
inline constexpr int MolarTurnDegrees = -60;

inline constexpr int PartBuccal = 0x2;
inline constexpr int PartLingual = 0x4;
inline constexpr int PartMesial = 0x8;
inline constexpr int PartDistal = 0x10;
inline constexpr int PartShift = 10;
inline constexpr int SurfaceOcclusal = 0x8000;
inline constexpr int CuspMask = 0x7E0;
inline constexpr int CrownTriangle = 1;
inline constexpr int CollarTriangle = 2;
inline constexpr float CuspRadius = 2.0f;

struct Cusp {
    int bit;
    float x, y;
};
// Mesio-buccal, disto-buccal, distal, mesio-lingual, disto-lingual.
inline constexpr std::array<Cusp, 5> MolarCusps = {
    {{0x20, -3.0f, -2.2f}, {0x40, 0.3f, -2.5f}, {0x80, 3.3f, -1.5f}, {0x100, -2.6f, 2.2f}, {0x200, 2.3f, 2.3f}}};

// Fast: about 3 k vertices (edges about 0.4); realistic: about 60 k (0.09).
enum class Density { Fast, Realistic };

// The molar in its own frame, normals from adjacency, bounding box set.
CObjTriMesh MolarCrown(Density density = Density::Fast);
}   // namespace orvena::test::telescopic
