#pragma once
// The edge and curvature analysis kernel: sharp edges, the two boundaries of
// a rounded edge and its theoretical edge in a scanned point cloud. Each edge
// dialog holds one object by value and calls, in this order: InitEdgeAnalysis;
// LoadEdgeAnalysisPoints; GetEdgeAnalysisSpacing (to propose radii);
// SetEdgeAnalysisRadius; a run; the polyline accessors to read the results;
// ClearPolylineList on the lists it used and FreeEdgeAnalysis on closing.
//
// Result codes: 0 done, -1 cancelled with Escape, -2 memory exhausted, -3
// radius below 0.05 x spacing (grid mode 1) or too few rows or start points,
// -4 an eigen step failed, -5 not initialised, no points or too few
// neighbours.
//
// Polylines and their nodes are numbered from 1. A node holds 12 doubles:
// position (0-2), normal or direction (3-5), three values (6-8) and the
// corrected position (9-11), which every added node starts as a copy of the
// position.
//
// One class in topic files beside this one:
//   CFeatureCore.cpp                  object, neighbour grid and queries
//   CFeatureCore_Eigen.cpp            eigen-decomposition of real matrices
//   CFeatureCore_Vectors.cpp          vector helpers and window filters
//   CFeatureCore_Polylines.cpp        polyline lists
//   CFeatureCore_Curvature.cpp        point normals, curvature, quantile
//   CFeatureCore_EdgeLines.cpp        sharp-edge tracking, correction, filter
//   CFeatureCore_LineFit.cpp          line fit and run smoothing
//   CFeatureCore_RadiusBoundary.cpp   radius boundaries
//   CFeatureCore_Guide.cpp            guide polyline, distances, samples
//   CFeatureCore_Sections.cpp         sections and the theoretical edge
//   CFeatureCore_ObjectSections.cpp   region-offset estimate, object sections
//
// Qt-free; no logging, no exceptions. The object has no locks: one owner, one
// thread at a time (the curvature passes may use OpenMP inside a call).

#include <array>
#include <cstdint>
#include <vector>

class CEscapeProgress;
class CObjBSplineCurve;
class CObjPointCloud;
class CObjTriangCloud;
class CORVAObject;

// One loaded point.
struct FeaturePoint {
    double pos[3];
    // (0, 0, 0) until estimated; (1, 1, 1) marks a neighbourhood too small.
    double normal[3];
    // Addressed by the value slot: 1 the curvature value, 2 the guide distance.
    double value[3];
    // Next point of the same grid cell; null at the end of a chain.
    FeaturePoint* cellNext;
    // Tracking: 0 free, 1 consumed near a line, 2 point of a line, 3 start
    // point of a line. Section build: -2 to 2.
    std::int16_t tag;
};

// One entry of the neighbour list.
struct FeatureNeighbour {
    FeaturePoint* point;
    double dist2;
    // 0 when the entry is made; the curvature estimate stores the squared
    // normal difference here.
    double work;
};

struct FeaturePolylineNode {
    double rec[12];
    FeaturePolylineNode* next;
};

struct FeaturePolyline {
    std::uint32_t count;
    // 1 filtered out (neither drawn nor exported), 0 shown.
    std::int32_t filtered;
    FeaturePolylineNode* first;
    FeaturePolyline* next;
};

class CFeatureCore {
public:
    static constexpr int Done = 0;
    static constexpr int Cancelled = -1;
    static constexpr int OutOfMemory = -2;
    static constexpr int RadiusTooSmall = -3;
    static constexpr int EigenFailed = -4;
    static constexpr int NotReady = -5;

    static constexpr std::uint32_t FlagPointsLoaded = 1;
    static constexpr std::uint32_t FlagCurvatures = 4;
    static constexpr std::uint32_t FlagEdgeLines = 8;

    static constexpr int MinNeighbourCapacity = 150;
    static constexpr int NeighbourGrowth = 50;
    static constexpr int RecordSize = 12;

    // Every member zeroed and the marker clear: a never-initialised object
    // answers -5.
    CFeatureCore();
    virtual ~CFeatureCore();
    CFeatureCore(const CFeatureCore&) = delete;
    CFeatureCore& operator=(const CFeatureCore&) = delete;

    // ---- object, neighbour grid and queries ----
    int InitEdgeAnalysis();
    void FreeEdgeAnalysis();
    int LoadEdgeAnalysisPoints(int count, const float* x, const float* y, const float* z);
    int LoadPointArrays(int count, const float* x, const float* y, const float* z);
    int GrowEdgeAnalysisArrays(int n);
    double GetEdgeAnalysisSpacing();
    // A negative argument keeps the old value.
    void SetEdgeAnalysisRadius(double radius, double innerRadius);
    double GetEdgeAnalysisRadius() const;
    void SetValueSlot(int slot);
    // Mode 0 box only; 1 fails with -3 for a small radius; 2 then uses 3 s.
    int BuildPointGrid(int mode);
    int QueryNeighbours(double x, double y, double z);
    int DropInnerNeighbours();
    void ReleasePointGrid();
    void CopyPointRecord(int index, double out[9]) const;
    void CopyNeighbourRecord(int entry, double out[9]) const;
    bool IsInitialised() const;

    // ---- eigen-decomposition (matrices as arrays of row pointers) ----
    static int ComputeEigenSystem(int vectors, int n, double** a, double** z, double* wr, double* wi, int* cnt);
    static int BalanceMatrix(int n, double** a, double* scale, int& low, int& high, int radix);
    static int ReduceToHessenberg(int n, int low, int high, double** a, int* perm);
    static int AccumulateHessenbergTransform(int n, int low, int high, double** a, const int* perm, double** z);
    static int HessenbergQR(int vectors, int n, int low, int high, double** h, double* wr, double* wi, double** z,
                            int* cnt);
    static int HessenbergEigenvectors(int n, int low, int high, double** h, double* wr, double* wi, double** z);
    static int BalanceBack(int n, int low, int high, const double* scale, double** z);
    static int NormalizeEigenvectors(int n, double** z, const double* wi);
    static int ComplexDivide(double a, double b, double c, double d, double& re, double& im);
    static double ComplexAbs(double a, double b);

    // ---- vector helpers and window filters ----
    static double Dot(const double a[3], const double b[3]);
    static void Cross(const double a[3], const double b[3], double out[3]);
    static double Distance(const double a[3], const double b[3]);
    static void Normalize(double v[3]);
    static double TripleProduct(const double a[3], const double b[3], const double c[3]);
    // -1 unless the foot lies strictly inside the segment.
    static double DistanceToSegment(const double p[3], const double a[3], const double b[3]);
    static void FootOnLine(const double p[3], const double a[3], const double b[3], double out[3]);
    static void ProjectOntoLine(const double a[3], const double p[3], const double d[3], double out[3],
                                double& distance);
    void GetPointDifference(int i, int j, double out[3]) const;
    double GetPointDistance(int i, int j) const;
    template <class T>
    static void SwapPointers(T*& a, T*& b)
    {
        T* t = a;
        a = b;
        b = t;
    }
    static void SortValues(double* v, int n);
    static int CompareValues(const double* a, const double* b);
    static void WindowMean(double* const* run, int first, int count, double out[3]);
    static void WindowMedian(double* const* run, int first, int count, double out[3]);
    static void WindowWeightedMean(double* const* run, int first, int count, double out[3]);

    // ---- polyline lists (a list is its head; null when empty) ----
    static int GetPolylineCount(const FeaturePolyline* head);
    static int AddPolyline(FeaturePolyline** head);
    static int RemovePolyline(FeaturePolyline** head, int n);
    static int ClearPolylineList(FeaturePolyline** head);
    static int GetPolylinePointCount(const FeaturePolyline* head, int n);
    static int GetPolylinePoint(const FeaturePolyline* head, int n, int m, double out[12]);
    static int SetPolylinePoint(FeaturePolyline* head, int n, int m, const double rec[12]);
    static int AppendPolylinePoint(FeaturePolyline* head, int n, const double rec[12]);
    static int PrependPolylinePoint(FeaturePolyline* head, int n, const double rec[12]);
    static void RemovePolylinePoint(FeaturePolyline* head, int n, int m);
    static int GetPolylineFiltered(const FeaturePolyline* head, int n);
    static void SetPolylineFiltered(FeaturePolyline* head, int n);
    static void ClearPolylineFiltered(FeaturePolyline* head, int n);
    // The walk helpers: the number of polylines and the last one; polyline n
    // or the last one; node count and last node of polyline n (-1 when there
    // is none); node m of polyline n or its last one (-1 when there is none).
    static int GetLastPolyline(FeaturePolyline* head, FeaturePolyline*& last);
    static FeaturePolyline* GetPolylineAt(FeaturePolyline* head, int n);
    static int GetLastPolylineNode(FeaturePolyline* head, int n, FeaturePolylineNode*& last);
    static int GetPolylineNodeAt(FeaturePolyline* head, int n, int m, FeaturePolylineNode*& node);

    // ---- point normals, curvature values, curvature quantile ----
    int ComputePointCurvatures();
    // -1 when the histogram cannot be allocated or there are no points.
    double GetCurvatureQuantile(double fraction, int bins);
    void EstimatePointNormal(int index);
    void EstimatePointCurvature(int index);
    void DropNeighboursWithoutNormal();
    int RecomputePointCurvatures();
    int ComputePointCurvaturesBySurfaceFit();

    // ---- sharp-edge lines ----
    void DetectSharpEdgeLines(double directionWeight);
    FeaturePolyline* TrackSharpEdgeLines(double radius, double threshold, double directionWeight);
    int TrackEdgeStep(double radius, double innerRadius, int previous, int current, double weight, double& best,
                      double threshold);
    int FindEdgeNormalPair(double radius, double innerRadius, const double pos[3], double positions[6],
                           double normals[6], int points[2]);
    void ConsumeSegmentCorridor(double radius, const double a[3], const double b[3]);
    void ConsumePointsNear(double radius, const double pos[3]);
    void OrientNeighbourNormals(const double direction[3]);
    void SmoothSharpEdgeLines(double correctionRadius);
    void CorrectEdgeLines(FeaturePolyline* list, double radius, double innerRadius);
    // kind 1 mean, 2 median, 3 weighted mean.
    void SmoothCorrectedPolyline(FeaturePolyline* list, int n, int kind, int window);
    int SetFilteredEdgeLinePercent(FeaturePolyline** head, int percent);

    // ---- line fit and run smoothing ----
    // 0 with the centroid and the unit direction (last point towards the
    // first) written; -4 when an eigen step fails (outputs untouched).
    static int FitLine3D(int n, double* const* run, double centroid[3], double direction[3]);
    // 1 done (also when n < window), 0 memory exhausted.
    static int SmoothPointRun(double** run, int n, int window, int kind);
    static int SmoothValueRun(double* values, int n, int window, int kind);
    static void GetMedianOfRange(const double* values, int first, int count, double& median);
    static void GetMeanOfRange(const double* values, int first, int count, double& mean);
    static void SmoothPolyline(FeaturePolyline* list, int n, int kind, int window);
    void SmoothBoundaryPolyline(int n, int kind, int window);
    void SmoothSectionPolyline(int n, int kind, int window);
    static void GetProjectionParameter(const double p[3], const double a[3], const double b[3], double& t);
    static float GetProjectionParameterF(const float p[3], const float a[3], const float b[3]);
    static void IntersectLineWithPlaneF(const double a[3], const float b[3], const double c[3], const double n[3],
                                        double out[3]);
    static int GetTangentLinesMidpoint(const double a[3], const double u[3], const double b[3], const double v[3],
                                       double mid[3], double& s, double& r);
    static int IsAcuteAt(const double a[3], const double apex[3], const double b[3]);

    // ---- radius boundaries ----
    // The start line as pointers to n double triples; the two boundary lines
    // land in m_pBoundaryLines.
    int DetectRadiusBoundary(double* const* startLine, int n);
    int FindRadiusBreaks(int m, const double* x, const double* y, double x0, double& x1, double& y1, double& x2,
                         double& y2);
    static double GetBreakCost(const double* x, const double* y, int first, int last, int corner);
    static double GetSegmentDistance2D(double px, double py, double ax, double ay, double bx, double by);

    // ---- guide polyline, distance to the guide, sampling ----
    void ResetSectionState();
    void ClearSectionLists();
    void SetGuidePolyline(float* const* points, int count);
    void MeasureDistanceToGuide();
    void SetDistanceLimitPercent(int percent);
    void SampleGuidePolyline(int count);

    // ---- sections along the guide, theoretical edge ----
    void ComputeTheoreticalEdge(float tolerance, float neighbourhood);
    FeaturePolyline* BuildSections(float neighbourhood);
    int FindOppositePartner(int neighbour, float partner[3]);
    void ChainSections();
    void BuildSectionCellGrid(int section, float cellSize);
    void ChainSection(FeaturePolyline** list, int section, float step);
    int NextChainPoint(int section, float step, int previous, const double current[3]);
    void FreeSectionCellGrid();
    int GetSectionOrientation(int section);
    void FitSectionEdge(int section, double tolerance);
    // The section's points in its orientation, smoothed twice: a cubic
    // fitted within tolerance / 5, sampled at 100 points into `samples`, and
    // a cubic fitted to those within tolerance into `curve`. False when a fit
    // fails.
    bool FitOrientedSection(const FeaturePolyline& line, int section, double tolerance, CObjPointCloud& samples,
                            CObjBSplineCurve& curve);
    void DumpSections(int fileNumber);

    // ---- region-offset estimate, object sections ----
    int EstimateRegionOffset();
    int FindCurveCrossings(const CObjPointCloud& curve, int start, const double o[3], const double t[3], double out[2]);
    void BuildObjectSections(CORVAObject* object, float neighbourhood);
    FeaturePolyline* BuildTriangleSections(const CObjTriangCloud& triangles);

    // ---- what the edge dialogs read and set ----
    int GetPointCount() const { return m_nPoints; }
    const FeaturePoint* GetPoint(int index) const { return &m_Points[static_cast<std::size_t>(index)]; }
    // Position and curvature value (value 1) of a loaded point (0-based).
    void GetPointCurvature(int index, double& x, double& y, double& z, double& curvature) const
    {
        const FeaturePoint& p = m_Points[static_cast<std::size_t>(index)];
        x = p.pos[0];
        y = p.pos[1];
        z = p.pos[2];
        curvature = p.value[1];
    }
    // The guide distance (value 2) of a loaded point (0-based).
    double GetPointGuideDistance(int index) const { return m_Points[static_cast<std::size_t>(index)].value[2]; }
    void SetProgressWindow(CEscapeProgress* window) { m_pProgress = window; }
    double GetQuantileFraction() const { return m_dThresholdFraction; }
    void SetQuantileFraction(double fraction) { m_dThresholdFraction = fraction; }
    double GetCurvatureThreshold() const { return m_dCurvatureThreshold; }
    void SetCurvatureThreshold(double threshold) { m_dCurvatureThreshold = threshold; }
    double GetDistanceLimit() const { return m_fDistanceLimit; }
    // The samples of the guide (1-based): position, and the unit direction of
    // the guide segment that holds the sample.
    int GetSampleCount() const { return m_pSamples ? GetPolylinePointCount(m_pSamples, 1) : 0; }
    void GetSample(int sample, double position[3], double direction[3]) const
    {
        double rec[RecordSize];
        if (GetPolylinePoint(m_pSamples, 1, sample, rec) == 0)
            return;
        for (int k = 0; k < 3; ++k) {
            position[k] = rec[k];
            direction[k] = rec[3 + k];
        }
    }
    // The result lists of the theoretical-edge run, numbered from 1.
    enum SectionList { FirstSmoothEdge = 1, SecondSmoothEdge = 2, TheoreticalEdge = 3 };
    const FeaturePolyline* GetSectionList(int list) const
    {
        return list == FirstSmoothEdge    ? m_pFirstFlank
               : list == SecondSmoothEdge ? m_pSecondFlank
               : list == TheoreticalEdge  ? m_pTheoreticalEdge
                                          : nullptr;
    }
    // Points of a polyline of a result list; -1 when there is none.
    int GetSectionPolylinePointCount(int list, int polyline) const
    {
        return GetPolylinePointCount(GetSectionList(list), polyline);
    }
    void GetSectionPolylinePoint(int list, int polyline, int point, double xyz[3]) const
    {
        double rec[RecordSize];
        if (GetPolylinePoint(GetSectionList(list), polyline, point, rec) == 0)
            return;
        for (int k = 0; k < 3; ++k)
            xyz[k] = rec[k];
    }

    // ---- data, in the object's order ----
    FeaturePolyline* m_pEdgeLines = nullptr;
    FeaturePolyline* m_pBoundaryLines = nullptr;
    std::vector<FeaturePoint> m_Points;
    int m_nPoints = 0;
    std::vector<FeatureNeighbour> m_Neighbours;
    int m_nNeighbours = 0;
    int m_nNeighbourCapacity = 0;
    // The address of m_Points once InitEdgeAnalysis has run; anything else:
    // not initialised.
    const void* m_pMarker = nullptr;
    std::uint32_t m_nFlags = 0;
    std::int8_t m_nValueSlot = 0;
    double m_dRadius = 0.0;
    double m_dInnerRadius = 0.0;
    double m_dRadius2 = 0.0;
    std::vector<FeaturePoint*> m_Cells;
    int m_nCellsX = 0;
    int m_nCellsY = 0;
    int m_nCellsZ = 0;
    int m_nCellCount = 0;
    // min x, y, z, max x, y, z; widened by 0.5 in flat axes.
    double m_Box[6] = {};
    double m_dCellSize = 0.0;
    double m_dInvCellSize = 0.0;
    // MiB of cell heads (8 bytes each).
    int m_nGridMemoryLimit = 0;
    std::vector<FeaturePoint*> m_NeighbourPoints;
    std::vector<std::array<double, 3>> m_NeighbourTriples;
    double m_Scatter[4][4] = {};
    double m_Eigenvectors[4][4] = {};
    double m_dCurvatureThreshold = 0.0;
    double m_dThresholdFraction = 0.0;
    std::vector<int> m_LineOrder;
    float m_fDistanceLimit = 0.0f;
    float m_fLargestGuideDistance = 0.0f;
    float m_fGuideLength = 0.0f;
    FeaturePolyline* m_pGuide = nullptr;
    FeaturePolyline* m_pSamples = nullptr;
    FeaturePolyline* m_pSections = nullptr;
    std::vector<std::int32_t> m_SectionCells;
    int m_nSectionCellsX = 0;
    int m_nSectionCellsY = 0;
    int m_nSectionCellsZ = 0;
    int m_nSectionCellCount = 0;
    // min x, y, z, max x, y, z.
    float m_SectionBox[6] = {};
    float m_fInvSectionCellSize = 0.0f;
    int m_nStartCell = 0;
    FeaturePolyline* m_pFirstFlank = nullptr;
    FeaturePolyline* m_pSecondFlank = nullptr;
    FeaturePolyline* m_pTheoreticalEdge = nullptr;
    // Stepped and polled for Escape by the curvature run; set by the owner.
    CEscapeProgress* m_pProgress = nullptr;

    // ---- sections: nodes of the section being chained, by number - 1 ----
    std::vector<FeaturePolylineNode*> m_SectionNodes;
    // The occupied cells of the section cell grid as (linear cell index,
    // number of the representing point), ascending by index: a profile fills
    // few cells of its box. The start cell's linear index; -1 for none.
    std::vector<std::pair<std::int64_t, std::int32_t>> m_SectionCellList;
    std::int64_t m_nStartCellIndex = -1;
    // The point representing a section cell; 0 when the cell is empty.
    int SectionCellPoint(std::int64_t cell) const;
};
