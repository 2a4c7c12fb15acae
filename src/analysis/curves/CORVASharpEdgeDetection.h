#pragma once
// Sharp edges (creases) of a point cloud as ordered lines of points, in three
// stages:
// 1. every point gets the magnitude of the mean curvature of a height
//    quadric fitted to its neighbours within a radius (1/mm);
// 2. the points at or above a threshold become candidates, and lines grow
//    through them point by point, each step weighing high curvature against
//    the direction in which two local planes meet (their normals' cross
//    product);
// 3. every line point moves onto the intersection line of its two planes.
//
// The detector works on its own copy of the cloud (the curvature cloud). The
// state of a record during a detection: -1 free candidate, -2 isolated, -3
// consumed beside a line, -4 point of a line, -5 seed of a line. A detection
// resets the states and turns normals that FindTwoPlanes meets toward the
// normal of the point it asks about, in the curvature cloud itself.
//
// Radii in mm. Neighbour searches use the hash grid of their cloud; a search
// without one shows "Hash-Grid not available!!!" and finds nothing. The
// curvature pass and the refinement run on all processors with results
// independent of the thread count; the line growth is serial. User-interface
// thread only.

#include <memory>
#include <vector>

#include "core/CFloatHistogram.h"
#include "core/CORVABase.h"
#include "fitting/CRegMathCore.h"
#include "pointcloud/CPointCloud.h"
#include "pointcloud/CTemplatePointCloudFunc.h"

class CObjPointCloud;

class CORVASharpEdgeDetection : public CORVABase {
public:
    // States of the records during a detection.
    static constexpr int StateFree = -1;
    static constexpr int StateIsolated = -2;
    static constexpr int StateConsumed = -3;
    static constexpr int StateLine = -4;
    static constexpr int StateSeed = -5;
    static constexpr int HistogramBins = 500;

    class CurvPoint {
    public:
        CurvPoint(float px, float py, float pz) : x(px), y(py), z(pz) {}
        virtual ~CurvPoint() {}

        float x, y, z;
        // nx = -10 marks a point without a normal (below -5 reads so).
        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
        // |H| (1/mm); -1 when the fit failed. 0 until ComputeCurvatures.
        float curvature = 0.0f;
        int32_t state = StateFree;
    };
    using Cloud = CPointCloud<CurvPoint>;
    using Grid = CPointCloudHashGrid<CurvPoint>;

    CORVASharpEdgeDetection();
    ~CORVASharpEdgeDetection() override;
    CORVASharpEdgeDetection(const CORVASharpEdgeDetection&) = delete;
    CORVASharpEdgeDetection& operator=(const CORVASharpEdgeDetection&) = delete;

    // Appends a record per point of the source (its position), recomputes
    // the box and logs "Cloud: %d points, ".
    void SetCloud(const CObjPointCloud& source);
    // Average point distance of the curvature cloud (cached; -1 for fewer
    // than 2 points), logged as "avg. Pointdistance: %f\n". Above 500
    // points it is the mean over 500 evenly spaced samples, and the cloud's
    // grid is deleted.
    float GetAveragePointDistance();
    // Normals and |H| within r, then the first histogram: 500 bins over
    // [0, largest value], the values in that range counted (-1 left out). A
    // radius that is not a positive number gives every record -1.
    void ComputeCurvatures(float r);
    // Second histogram: 500 bins from the percentile of the first up to its
    // maximum, with the values in that range.
    void BuildUpperHistogram(int percent);
    float GetUpperPercentile(int percent) const;
    float GetCurvaturePercentile(int percent) const;
    void BuildCurvatureHistogram(float low, float high);
    void BuildUpperHistogramInRange(float low, float high);

    // Grows lines through the records with curvature >= threshold within the
    // growing radius r and refines them within r2; returns the point count
    // of the longest line held (earlier runs' lines included), 0 for none.
    int DetectEdgeLines(float threshold, float r, float r2);
    void ClearEdgeLines();
    int GetEdgeLineCount() const { return static_cast<int>(m_EdgeLines.size()); }
    // Line `index` (valid), in line order; its records carry positions only.
    const Cloud& GetEdgeLine(int index) const { return *m_EdgeLines[static_cast<size_t>(index)]; }
    int GetPointCount() const { return m_pCloud->GetNumPoints(); }
    void GetPointCurvature(int index, float& x, float& y, float& z, float& curvature) const;

    // ---- the stages, reachable one by one ----

    // Sets every state to -1 and appends the records with curvature >=
    // threshold to `target` (which must not own records), box recomputed.
    void CollectCandidates(float threshold, Cloud& target);
    // Builds the candidate and cloud grids (cells 2.01 r) and grows lines
    // from seeds until none is left.
    void GrowEdgeLines(Cloud& candidates, float r);
    // The next seed: for each free candidate in list order, the free
    // candidate of highest curvature above 0 within r when at least two are
    // free there; otherwise the candidate becomes isolated. Null when none is
    // left.
    CurvPoint* FindSeedPoint(Cloud& candidates, float r);
    // The step from `current` (previous null at a line's start), with the
    // corridor to it consumed, and the free candidates around `current`
    // too when there was a previous point.
    CurvPoint* NextEdgePoint(float r, const CurvPoint* previous, CurvPoint* current);
    CurvPoint* ChooseNextPoint(const CurvPoint* previous, const CurvPoint* current,
                               const std::vector<CurvPoint*>& neighbours, float r);
    // The pair of records within r of p (cloud grid) whose normals are the
    // farthest apart, after turning every normal there toward p's; 0, or -1
    // for fewer than 3 records or no pair with normals.
    int FindTwoPlanes(const CurvPoint& p, float r, float position1[3], float normal1[3], float position2[3],
                      float normal2[3]);
    void MarkCorridor(const Grid* grid, const CurvPoint& a, const CurvPoint& b, float r);
    void RefineEdgePoints(float r2);
    // The point of the two planes' intersection line in the plane through p
    // perpendicular to d; -1 for planes within 0.999 of parallel, a line
    // within 0.001 of perpendicular to d or a singular system.
    int IntersectPlanes(const float p1[3], const float n1[3], const float p2[3], const float n2[3], const float p[3],
                        const float d[3], float x[3]) const;
    // The free record of the list with the highest curvature above 0 when at
    // least two are free; else null.
    CurvPoint* BestUnusedPoint(const std::vector<CurvPoint*>& records) const;
    // Every free record within r of p becomes consumed.
    void MarkNeighbourhood(const Grid* grid, const CurvPoint& p, float r);
    // Distance of q from the line through a and b when its foot lies strictly
    // between them; else -1.
    float DistanceToSegment(const float a[3], const float b[3], const float q[3]) const;

    Cloud& GetCurvatureCloud() { return *m_pCloud; }
    const CFloatHistogram& GetCurvatureHistogram() const { return m_Histogram; }
    const CFloatHistogram& GetUpperHistogram() const { return m_UpperHistogram; }

private:
    // The records of `cloud` within r of (x, y, z) appended to `out`; without
    // a grid the message and nothing.
    void Search(const Cloud& cloud, float x, float y, float z, float r, std::vector<CurvPoint*>& out) const;
    int LongestLine() const;

    std::unique_ptr<Cloud> m_pCloud;
    CTemplatePointCloudFunc<CurvPoint> m_PointCloudFunc;
    CRegMathCore m_RegMath;
    std::vector<std::unique_ptr<Cloud>> m_EdgeLines;
    CFloatHistogram m_Histogram;
    CFloatHistogram m_UpperHistogram;
    // The candidates of the running detection (for the searches of the
    // steps); null outside DetectEdgeLines / GrowEdgeLines.
    Cloud* m_pCandidates = nullptr;
    // First candidate that may still be free: states only leave -1 while
    // lines grow, so FindSeedPoint resumes here.
    size_t m_nSeedCursor = 0;
};
