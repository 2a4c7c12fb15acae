#pragma once
// Steps the shell and band operations of CCastTelCrown share: clipping a
// mesh with a closed curve under the construction's conventions, the
// nearest-distance test against a clipped piece and the rules that turn
// those distances into zones.

#include <vector>

class CObjPtCloud;
class CObjTriMesh;
class CORVAMeshGrid;

namespace telcrown {

// A vertex farther than this from every triangle of a piece is not on it.
constexpr float PieceReach = 0.02f;
// The distance that stands for "not on the piece".
constexpr float FarFromPiece = 10000.0f;

// Resamples the curve at `spacing`, turns it counter-clockwise in XY and
// clips the mesh with it: the enclosed part into `inner`, the rest into
// `outer`, both with their bounding boxes. The projection reaches 5 average
// edge lengths of `reachMesh`. 0, or -1 when the clip fails.
int ClipWithClosedCurve(CObjTriMesh& mesh, const CObjPtCloud& curve, float spacing, CObjTriMesh& reachMesh,
                        CObjTriMesh& inner, CObjTriMesh& outer);

// The triangle grid of a piece (cell 3 average edge lengths); null for a
// piece without triangles, which every distance then misses.
CORVAMeshGrid* PieceGrid(CObjTriMesh& piece);

// The distance of the point to the nearest triangle of the grid's piece
// within PieceReach, else FarFromPiece.
float DistanceToPiece(const CORVAMeshGrid* grid, const float* point);

enum class SpacingZone { Lateral, Transitional, Occlusal };

// The zone of a vertex from its distances to the lateral, transitional and
// occlusal pieces: ties go to the zone nearer the occlusal.
SpacingZone ZoneOfDistances(float lateral, float transitional, float occlusal);

// Per vertex of the mesh: the general thickness where the upper piece is
// strictly nearer than the margin piece, else the margin thickness.
void ThicknessByPiece(CObjTriMesh& mesh, CObjTriMesh& upper, CObjTriMesh& margin, float generalThickness,
                      float marginThickness, std::vector<float>& field);

}   // namespace telcrown
