#pragma once
// Polyline tools of the in-ear scans. A scan holds three lines of samples
// that run round the scanner's z axis at different depths; these tools split
// it into ordered polylines (rings), smooth them and build a tube-shaped band
// from up to three rings: 400 rays in the plane z = 0 from the ring centre
// collect one point per ring and direction, the rings are sorted into three
// layers by the depth of their hits, and the 401 x 3 grid of hits (column 400
// repeats column 0, so the band closes) is triangulated.
//
// Polylines are clouds whose point order is the order along the line; they
// keep their scan's raster size word and every point's raster tag (row high
// 16 bits, column low). Lengths in millimetres.
//
// Commands 33404 "Split Polylines", 33405 "Filter Polylines", 33406 "Mesh
// Polylines". Created on the stack. User-interface thread only.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;
class CORVAPt;

class CORVAInEarTools : public CORVABase {
public:
    static constexpr int RayCount = 400;
    static constexpr int GridColumns = RayCount + 1;
    static constexpr int GridRows = 3;
    // 3 x 65536 + 401.
    static constexpr int32_t GridRasterSize = GridRows * 65536 + GridColumns;
    // Segments longer than this in the plane are gaps of a ring (mm, squared).
    static constexpr float MaxSegmentLength2 = 0.04f;
    static constexpr float MaxBandEdge = 5.0f;

    CORVAInEarTools();
    ~CORVAInEarTools() override;

    // ---- splitting and smoothing --------------------------------------------------

    // Appends one ordered polyline per connected part of the cloud (points
    // linked through neighbours within `radius`), each with the cloud's
    // raster size; the caller owns them. 0.
    int SplitIntoPolylines(CObjPtCloud& cloud, std::vector<CObjPtCloud*>& polylines, float radius);
    // Orders one part along its line in the x-y plane (z, colour and tag
    // kept) into the empty polyline.
    void SortIntoPolyline(CObjPtCloud& part, CObjPtCloud& polyline);
    // Median of 3, then 10 iterations of the mean of 7 (each moving a point
    // by at most the polyline's average point distance in all), closed when
    // the ends lie within 3 average point distances. 0, or -1 (result
    // untouched) for 3 points or fewer.
    int FilterPolyline(CObjPtCloud& polyline, CObjPtCloud& result);

    // ---- band mesh ------------------------------------------------------------

    // One ray hit: the polyline hit and the three-dimensional position.
    struct RingHit {
        int polyline = 0;
        float position[3] = {0.0f, 0.0f, 0.0f};
    };
    // The polylines one ray hit, in hit order, and per entry the sum of the
    // depth order numbers of all rays with this sequence.
    struct HitSequence {
        std::vector<int> polylines;
        std::vector<int> orderSums;
    };

    // Meshes up to three polylines into the empty mesh (raster 401 x 3).
    // 0, or -1 when no band could be triangulated.
    int BuildRingMesh(const std::vector<CObjPtCloud*>& polylines, CObjTriMesh& mesh);
    // Centre of the rings in the plane from their raster positions: the x at
    // the middle column interpolated between the points of the smallest and
    // the largest column, the y likewise from the rows. When all points share
    // one column (row) the first point's x (y) is taken.
    void ComputeRingCentre(const std::vector<CObjPtCloud>& rings, float* centre);
    // The hits of the ray from `origin` along the unit `direction` (plane
    // z = 0) on the projected rings, at most one per ring and three in all,
    // and their depth order numbers (0 for the smallest |z|). Returns the
    // number of hits.
    int CastRay(const std::vector<CObjPtCloud>& rings, const float* origin, const float* direction,
                std::vector<RingHit>& hits, std::vector<int>& order);
    // Adds the ray's order numbers to the record of its sequence, or appends
    // a new record. A ray without hits changes nothing.
    void RecordHitSequence(const std::vector<RingHit>& hits, const std::vector<int>& order,
                           std::vector<HitSequence>& records);
    // Layer 0, 1 or 2 for every polyline (the table has one entry per
    // polyline and starts at -1) from the recorded sequences.
    void AssignLayers(const std::vector<HitSequence>& records, std::vector<int>& layers);

    // ---- tracking split ---------------------------------------------------------

    // Splits by following raster neighbours within `radius`: one part per
    // seed, the caller owns them. 0, or -1 for fewer than 2 points. The
    // cloud's tags end at 0.
    int SplitPolylinesByTracking(CObjPtCloud& cloud, std::vector<CObjPtCloud*>& parts, float radius);
    // Grows one part from the points on the stack; `savedTags` are the
    // cloud's raster tags, `bound` the largest raster step (exclusive).
    void TrackPart(CObjPtCloud& cloud, std::vector<CORVAPt*>& stack, const std::vector<int32_t>& savedTags,
                   float radius, int32_t bound, CObjPtCloud& part);

    // ---- commands ---------------------------------------------------------------

    // 33404: asks the search radius (in average point distances) and "Keep
    // old data"; each cloud of two or more parts is replaced by (or joined
    // by) its parts "Part %d".
    void SplitPolylines(const std::vector<CORVAObject*>& selection);
    // 33405: every selected polyline replaced by its filtered copy
    // "Filtered %d"; one of 3 points or fewer is removed.
    void FilterPolylines(const std::vector<CORVAObject*>& selection);
    // 33406: the band mesh "Meshed" of the selected polylines replaces them.
    void MeshPolylines(const std::vector<CORVAObject*>& selection);

private:
    // Radius query results of the tracking split.
    std::vector<CORVAPt*> m_vNeighbours;
};
