#pragma once
// Point-cloud scene object (kind 1): the system's general point container.
// It holds CORVAPt records by value and serves as a scanned or computed cloud,
// as a polyline (boundary curves, sections, curve samples; the order of the
// points is the order along the line) and as the working set of algorithms,
// which create clouds on the stack, fill them and hand them on.
//
// Cached derived data: the average nearest-neighbour distance (-1 while not
// known), a uniform point grid and an edge grid over the polyline segments.
// Clear, assignment and AppendCloud drop them; code that edits m_vPoints in
// place, adds points to a cloud whose caches exist, or transforms a cloud and
// then searches it, calls DeleteSearchGrids (and sets m_fAvgPointDistance to
// -1 when it needs a fresh value) itself.
//
// Threads: no locks. The grid getters, the local-plane operations and
// GetAveragePointDistance fill mutable caches and scratch lists, so one
// thread at a time per cloud; parallel loops elsewhere only read points or
// write distinct points.

#include <cstdint>
#include <string>
#include <vector>

#include "core/CCalcFitPlane.h"
#include "core/CORVAPt.h"
#include "objects/CORVAObject.h"

class CORVACloudGrid;
class CORVAEdgeGrid;

class CObjPtCloud : public CORVAObject {
public:
    // Draw flags (m_cDrawFlags) this class reads.
    enum : uint8_t {
        drawIndexNumbers = 1,
        drawClosed = 2,
        drawSpheres = 4,   // points as spheres, polylines as tubes
        drawNormals = 8,
        drawArrow = 16,         // two-point cloud as an arrow
        drawDoubleArrow = 32,   // two-point cloud as a double arrow
    };

    CObjPtCloud();
    // Assigns the other cloud, then copies the base attributes that
    // CopyCommonData leaves out (id, kind, name, visibility, display mode,
    // tag, label, point size, status, colour, mosaic, draw flags, centre,
    // transparency); view direction, pick flag and texture are not copied.
    CObjPtCloud(const CObjPtCloud& other);
    ~CObjPtCloud() override;
    // Clear, then points, average point distance and normals flag, then
    // CopyCommonData. Self-assignment does nothing.
    CObjPtCloud& operator=(const CObjPtCloud& other);

    // ---- point list -----------------------------------------------------------

    int GetNumPoints() const { return static_cast<int>(m_vPoints.size()); }
    // Appends a copy; touches no cache.
    void AddPoint(const CORVAPt& point);
    // Grows the capacity to exactly `count` when below it; touches no cache.
    void ReservePoints(int count);
    // Appends copies of the other cloud's points and drops the caches (centre,
    // average distance, both grids); an empty source changes nothing.
    CObjPtCloud& AppendCloud(const CObjPtCloud& other);
    // Empties `out` and fills it with the address of every point, in order.
    void GetPointPointers(std::vector<CORVAPt*>& out);
    // Removes all points (capacity stays), deletes both grids, invalidates
    // the centre and sets the average distance to -1; the normals flag stays.
    void Clear();
    void ClearAndFree();
    void ShrinkToFit();
    // Reverses the point order (the direction of a polyline) and deletes both
    // grids; centre and average distance stay.
    void ReverseOrder();
    // Exhaustive nearest point; the first of equal minima wins; null only for
    // an empty cloud.
    CORVAPt* FindNearestPoint(float x, float y, float z);

    // ---- average point distance ---------------------------------------------

    // Cached value, computed first when negative; -1 below two points.
    float GetAveragePointDistance();
    // Exact search up to 500 points, else 500 samples through the point grid
    // (cell size 5 x the spacing estimate, left in the cache). Reads the
    // stored bounding box: callers compute it first.
    void ComputeAveragePointDistance();
    // The same value, leaving the search grids as they are: the samples are
    // searched in the cached grid when its cell size fits, else in a grid of
    // the samples' neighbour cells only. Returns the cell size of the grid
    // that ComputeAveragePointDistance would have built and left in the
    // cache, or 0 when it would have left the cache alone. For callers that
    // replace that grid at once.
    float ComputeAveragePointDistanceKeepingGrids();
    // GetAveragePointDistance's cached value, computed when negative without
    // leaving a search grid behind; for callers that build the grid of their
    // own cell size next. -1 below two points.
    float GetAveragePointDistanceKeepingGrids();

    // ---- search grids ---------------------------------------------------------

    // The cached point grid when its cell size is within 0.001 of the
    // request, else a new one. The grid takes its extent from the stored
    // bounding box. Owned by the cloud; null only when allocation fails.
    CORVACloudGrid* GetCloudGrid(float cellSize);
    CORVACloudGrid* BuildCloudGrid(float cellSize);
    // Rebuilds the edge grid unless one exists with the same closed flag and
    // a cell size within 0.001; callers then use GetCachedEdgeGrid().
    void GetEdgeGrid(float cellSize, uint8_t closed);
    void BuildEdgeGrid(float cellSize, uint8_t closed);
    void DeleteSearchGrids();
    void DeleteEdgeGrid();
    CORVACloudGrid* GetCachedCloudGrid() const { return m_pCloudGrid; }
    CORVAEdgeGrid* GetCachedEdgeGrid() const { return m_pEdgeGrid; }
    // Empties `out` and fills it with one point per non-empty cell (the one
    // nearest the cell centre), through the cached grid when its size matches
    // within 0.001, else a rebuilt one.
    void SampleOnePointPerCell(float cellSize, std::vector<CORVAPt*>& out);

    // ---- local surface operations -------------------------------------------
    // All need the point grid (GetCloudGrid first); without one they fail.
    // Status: 0 success, -1 failure (also fewer than 5 neighbours).

    int EstimateNormalAtPosition(const float* position, float radius, float* normal);
    int EstimateNormalAtPoint(int index, float radius, float* normal);
    // Projects X onto the tangent plane of its nearest point Q within the
    // search distance; a point tagged 7 gets its normal estimated first and
    // is tagged 8. The foot is pulled back to within sqrt(maxOffset2) of Q.
    int ProjectOntoLocalPlane(const float* position, float searchDistance, float normalRadius, float maxOffset2,
                              float* projected, float* distance);
    // As above without the pull-back: the foot is always written once Q is
    // found; -1 when it lies farther than sqrt(maxOffset2) from Q.
    int ProjectOntoLocalPlaneIfNear(const float* position, float searchDistance, float normalRadius, float maxOffset2,
                                    float* projected);
    // Hit of the ray with the plane fitted around the point nearest to the
    // origin among those within sqrt(lineTolerance2) of the line; true when
    // the hit lies within 2 x radius of that point.
    bool IntersectRayWithLocalPlane(const float* origin, const float* direction, float lineTolerance2, float radius,
                                    float* hit);

    // ---- virtual operations -------------------------------------------------

    // Nearest point to the ray; element index -1 (CObjPtCloud_Draw.cpp).
    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // Pick of the cloud as a polyline (segment index out); the circle,
    // ellipse and curve objects pick through it (CObjPtCloud_Draw.cpp).
    float PickPolyline(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
                       float* pHitPoint);
    // Mean of the positions; (0, 0, 0) for an empty cloud.
    void ComputeCenter() override;
    // Mode 6 (lit squares) only while the points carry normals.
    void SetDisplayMode(int mode) override;
    // p -> R·p + t, n -> R·n in double precision, then the bounding box.
    // Caches are left as they are.
    void Transform(const CORVAQTrafo& trafo) override;
    int Duplicate() override;
    void Draw(int pass, int label) override;
    void GetInfo(std::string& text) override;
    // Record: int32 n, n x (3 floats position, 3 floats normal, int32 tag),
    // float average distance, then a uint8 normals flag that the workspace
    // reader reads itself after Load. Load appends the points (colour
    // default) and returns false, leaving the cloud as it was, on a negative
    // count or one the file cannot hold.
    bool Load(CORVAFile& file) override;
    // Writes the whole record including the normals byte (9 + 28·n bytes).
    bool Save(CORVAFile& file) override;
    // Min and max per axis; an empty cloud stores six zeros (widened by the
    // base).
    void ComputeBoundingBox() override;

    // ---- drawing and picking helpers (CObjPtCloud_Draw.cpp) -------------------
    // All drawing needs a current GL context. "Pixel radius" below is the
    // world length of the point size (truncated) in pixels at the view.

    // Squared perpendicular distance of P to the ray; -1 when it exceeds the
    // tolerance, else the squared distance from S to the foot point.
    float RayPointTest(const float* P, const float* S, const float* D, float tolerance2) const;
    // One step of PickPolyline: the segment AB against the cylinder of
    // radius sqrt(tolerance2) about the ray. Writes the candidate and returns
    // its squared distance to the ray line, or -1 when the segment does not
    // cross the cylinder's wall.
    float PickSegment(const float* A, const float* B, const float* S, const float* D, float tolerance2,
                      float* candidate) const;
    // Lit cone from base to tip with radius `radius` at the base (a 27-vertex
    // temporary mesh drawn in display mode 12). Tools call it directly.
    void DrawArrowHead(const float* base, const float* tip, float radius);
    // Code 1 (pass 1), 2 (pass 2, every 10th point) or 16 (mode 15, four
    // times the size): GL points, or lit spheres with draw flag 4.
    void DrawPoints(int code);
    // Line strip (closed with draw flag 2), tubes (flag 4) or the arrow of a
    // two-point cloud (flags 16 and 32); one point as an enlarged GL point.
    void DrawPolyline();
    void DrawTubes();
    // The arrow of a two-point cloud; the first point's normal gives the
    // direction of the heads.
    void DrawArrows(bool doubleArrow);
    // One lit square per point, turned into the point's normal.
    void DrawSplats();
    // Spheres of factor x the pixel radius at every stride-th point.
    void DrawSpheres(float factor, int stride);
    void DrawPointNumbers();
    void DrawNormals();
    // GLU sphere (8 x 8) and cylinder (8 slices, 1 stack). lighting 1 turns on
    // lighting, light 0 and the depth test for it; afterwards light 0 and
    // lighting are off and the depth test is as it was.
    void DrawSphere(const float* centre, float radius, int lighting);
    void DrawTube(const float* start, const float* end, float radius, int lighting);

    // ---- files ----------------------------------------------------------------

    // Older record: int32 n, n x 6 floats (position, normal); appended with
    // tag 0 and the default colour. False (nothing appended) when corrupt.
    bool ReadRecord(CORVAFile& file);
    // "%f %f %f\n" per point in the current numeric locale; false when the
    // file cannot be written (nothing is reported to the user).
    bool WriteXYZ(const std::string& path);
    // int32 n, then positions (and normals when the normals flag is 1).
    bool WritePointFile(const std::string& path);
    // Object record into a file created (or emptied) for it; false when it
    // cannot be opened or written.
    bool SaveToFile(const std::string& path);
    // Clear, then the object record without its trailing normals byte.
    bool LoadFromFile(const std::string& path);

    // ---- data -------------------------------------------------------------------

    // The points, in order. Public: tools fill and edit them directly.
    std::vector<CORVAPt> m_vPoints;
    // Cached average nearest-neighbour distance; negative = not yet known.
    float m_fAvgPointDistance = -1.0f;
    // 1 when the points carry valid normals; gates display mode 6.
    uint8_t m_bHasNormals = 0;

protected:
    // Scratch neighbour list of the local-plane operations (pointers into
    // m_vPoints; capacity 1000 reserved by the default constructor).
    std::vector<CORVAPt*> m_vNeighbours;
    CORVACloudGrid* m_pCloudGrid = nullptr;
    // The cell size asked for when the cached grid was built (the grid may
    // use another one, e.g. for a request of 0 or less).
    float m_fCloudGridRequest = 0.0f;
    // Scratch plane fit of the local-plane operations.
    CCalcFitPlane m_PlaneFit;
    CORVAEdgeGrid* m_pEdgeGrid = nullptr;

private:
    // Both average distance computations; the grid's cell size as above.
    float EstimateAveragePointDistance(bool cacheGrid);
    void DeleteCloudGrid();
    // Fills m_vNeighbours from the grid and fits a plane: 0, or -1 with fewer
    // than 5 neighbours or no grid.
    int FitLocalPlane(float x, float y, float z, float radius, float* normal);
};
