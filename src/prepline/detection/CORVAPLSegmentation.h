#pragma once
// Splits the points of a stump or an inlay preparation along its
// preparation line and marks them for the undercut display.
//
// Sector classification (SplitCloud, SplitMesh, the undercut
// classifications), for the stump detection in its axis frame: the axis is
// z and line point k lies in sector k of N equal sectors about z; a point
// is judged against the side plane of its sector's line point. Band marking
// and region growing (SegmentObject), for lines of any shape: the points
// within 0.3 mm of the line are marked by side, and the positive side grows
// over the object until it meets the negative band.
//
// Line frames (indices mod N, the line is closed): side normal
// s_j = norm((p_j+1 - p_j) x norm((n_j + n_j+1) / 2)), tangent
// t_j+1 = norm((u_j + u_j+1) / 2) with u_j = norm(p_j+1 - p_j); a zero vector
// stays zero.
//
// Point tags are the working marks and stay in the object afterwards:
// sector classification 1 positive side, 0 other side; SegmentObject 1 band
// or region on the positive side, 0 outside, -1 band on the negative side.
//
// Undercut records: the clouds of CORVAPLUndercuts in pairs (upper, lower);
// the upper one holds the run's first slice b in its object tag, point k of
// both lies in sector (b + k) mod N. Flags after a classification: bit 0
// the side (1 positive), bit 1 a point inside an undercut, whose depth
// entry then holds its depth in millimetres.
//
// A stack object; user-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CORVAPLSegmentation : public CORVABase {
public:
    using UndercutRuns = std::vector<std::unique_ptr<CObjPtCloud>>;

    // Half width of the band about the line and the cap of the growing
    // radius (millimetres).
    static constexpr float BandWidth = 0.3f;
    static constexpr float MaxGrowRadius = 0.2f;

    CORVAPLSegmentation();
    ~CORVAPLSegmentation() override;

    // Band marking and region growing: the positive region to `first`, the
    // rest to `second` (appended copies, bounding boxes refreshed). -1 with
    // both outputs unchanged when no region could be grown (no point of the
    // positive band with a neighbourhood free of the negative band and an
    // unmarked point in it), or the object has fewer than 2 points.
    int SegmentObject(CObjPtCloud& object, CObjPtCloud& line, CObjPtCloud& first, CObjPtCloud& second);

    // Sector classification: tag-1 points to `first`, tag-0 points to
    // `second`. 0, or -1 (outputs unchanged) for a line of fewer than 2
    // points, which has no side planes.
    int SplitCloud(CObjPtCloud& object, const CObjPtCloud& line, CObjPtCloud& first, CObjPtCloud& second);
    // Each triangle goes to `first` when all three corners are on the
    // positive side, else to `second`; each output copies a vertex on its
    // first use. Same results as SplitCloud.
    int SplitMesh(CObjTriMesh& mesh, const CObjPtCloud& line, CObjTriMesh& first, CObjTriMesh& second);

    // Side and undercut flags and depths for every point (vertex). The
    // arrays come zeroed from the caller, one entry per point. 0, or -1 with
    // nothing written for a line of fewer than 2 points or arrays shorter
    // than the point count.
    int ClassifyCloudForUndercuts(CObjPtCloud& object, const CObjPtCloud& line, const UndercutRuns& undercuts,
                                  std::vector<uint8_t>& flags, std::vector<float>& depths);
    int ClassifyMeshForUndercuts(CObjTriMesh& mesh, const CObjPtCloud& line, const UndercutRuns& undercuts,
                                 std::vector<uint8_t>& flags, std::vector<float>& depths);
    // The undercut step of the classifications alone, with the sector count
    // of the last one (0 before any: nothing is marked).
    int MarkUndercutPoints(CObjPtCloud& object, const UndercutRuns& undercuts, std::vector<uint8_t>& flags,
                           std::vector<float>& depths);
    int MarkUndercutVertices(CObjTriMesh& mesh, const UndercutRuns& undercuts, std::vector<uint8_t>& flags,
                             std::vector<float>& depths);

    // Sector of q among N about z: 0 for a point within 0.0001 of the axis
    // and for a full turn.
    static int GetSector(const CORVAPt& q, int N);
    // Whether q (in sector k) lies between the upper and the lower side
    // planes of a run covering sector k, with its depth below the plane of
    // the run's four corner points there.
    bool IsInUndercut(const CORVAPt& q, int k, const UndercutRuns& undercuts, float& depth);

    int GetSectorCount() const { return m_nSectorCount; }

private:
    struct LineFrames {
        std::vector<float> side;      // 3 per line point
        std::vector<float> tangent;   // 3 per line point
    };
    void BuildLineFrames(const CObjPtCloud& line, LineFrames& frames) const;
    int MarkLineBand(CObjPtCloud& object, const CObjPtCloud& line);
    void MarkSegmentBand(CObjPtCloud& object, const float* a, const float* b, const float* ta, const float* tb,
                         const float* s, float w);
    int GrowUpperRegion(CObjPtCloud& object);
    int ClassifyPoints(std::vector<CORVAPt>& points, const CObjPtCloud& line);
    int ClassifyCloudPoints(CObjPtCloud& object, const CObjPtCloud& line);
    int ClassifyMeshVertices(CObjTriMesh& mesh, const CObjPtCloud& line);
    int MarkUndercuts(const std::vector<CORVAPt>& points, const UndercutRuns& undercuts, std::vector<uint8_t>& flags,
                      std::vector<float>& depths);

    // Reused by every radius query of SegmentObject (not owned).
    std::vector<CORVAPt*> m_vNeighbours;
    int32_t m_nSectorCount = 0;
};
