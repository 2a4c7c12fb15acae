#pragma once
// Reduction areas on crown shape meshes: the transition curve around the
// buccal area of a partly reduced coping (front and molar teeth, stump and
// pontic meshes), and the six tooth sectors of a full reduction.
//
// Shape meshes are the grids of meridians and rings of CTovak_Tools: raster
// word M + P x 65536, vertex tags ring x 65536 + meridian. The points of a
// transition curve carry their grid place in the normal slots: (meridian,
// ring, +1.0) for an exact grid vertex, (fractional meridian, fractional
// ring, -1.0) for a smoothed point projected back onto the mesh.

#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CORVAPt;
class CObjPtCloud;
class CObjTriMesh;

class CTovak_FindRedArea : public CORVABase {
public:
    // Sector codes written into vertex tags by ClassifyShapeSectors.
    static constexpr int SectorBuccal = 1;
    static constexpr int SectorMesial = 2;
    static constexpr int SectorOcclusal = 3;
    static constexpr int SectorDistal = 4;
    static constexpr int SectorOral = 5;
    static constexpr int SectorApical = 6;

    // Start angles of the commands' dialog, degrees.
    static constexpr float DefaultHorizontalAngle = 30.0f;
    static constexpr float DefaultVerticalAngleFront = 110.0f;
    static constexpr float DefaultVerticalAngleMolar = 70.0f;

    // Wall threshold of the meridian range (sin 45 degrees).
    static constexpr float MeridianRangeWallThreshold = 0.7071f;

    CTovak_FindRedArea();
    ~CTovak_FindRedArea() override;

    // ---- commands (CTovak_FindRedArea_Commands.cpp) -------------------------
    // Dialog 420 with the view's axes, then one "Transition curve" cloud per
    // selected shape mesh, added beside it; failures are reported per object.
    void FindAreaFront(const std::vector<CORVAObject*>& selection);
    void FindAreaMolar(const std::vector<CORVAObject*>& selection);

    // ---- finders (CTovak_FindRedArea.cpp) -----------------------------------
    // b: unit buccal direction, u: unit occlusal direction, both in world
    // coordinates; h, v: threshold angles in degrees. C receives the closed
    // transition curve in world coordinates. 0, or -1 (C may then hold a
    // partial curve, which the caller discards).
    int FindReductionAreaFront(CObjTriMesh& S, const float* b, const float* u, float h, float v, CObjPtCloud& C);
    int FindReductionAreaMolar(CObjTriMesh& S, const float* b, const float* u, float h, float v, CObjPtCloud& C);
    int FindReductionAreaFrontStump(CObjTriMesh& S, const float* b, const float* u, float h, float v, CObjPtCloud& C);
    int FindReductionAreaFrontPontic(CObjTriMesh& S, const float* b, const float* u, float h, float v, CObjPtCloud& C);
    int FindReductionAreaMolarStump(CObjTriMesh& S, const float* b, const float* u, float h, float v, CObjPtCloud& C);
    int FindReductionAreaMolarPontic(CObjTriMesh& S, const float* b, const float* u, float h, float v, CObjPtCloud& C);

    // ---- steps of the finders (CTovak_FindRedArea.cpp) ----------------------
    // S' in the local frame (apex at the origin, occlusal along +z), b' the
    // local buccal direction, vr the vertical angle in radians.
    int FindMeridianRange(CObjTriMesh& localShape, const float* localBuccal, float vr, float wallThreshold, int closed,
                          int& a, int& e);
    // R receives the first of the longest wall runs of L; its raster word the
    // index in L of the run's first point.
    int FindWallRun(CObjPtCloud& L, float s, CObjPtCloud& R);
    int CollectFrontArea(CObjTriMesh& localShape, int a, int e, float s, int closed, CObjPtCloud& A, CObjPtCloud& B,
                         CObjPtCloud& K, CObjPtCloud& D);
    int CollectMolarArea(CObjTriMesh& localShape, int a, int e, float s, int closed, CObjPtCloud& A, CObjPtCloud& B,
                         CObjPtCloud& K, CObjPtCloud& D);
    // Smooths the points tagged -1 (closed polyline); always 0.
    int SmoothTransitionCurve(CObjPtCloud& C);

    // ---- grid coordinates (CTovak_FindRedArea_Grid.cpp) ---------------------
    int AssignGridCoordinates(CObjTriMesh& S, CObjPtCloud& C, int closed);
    // point: a CORVAPt of a curve; moved onto S along its normal.
    int ProjectToGridCoordinates(CObjTriMesh& S, CORVAPt& point, int closed, float& meridianCoord, float& ringCoord);
    // Nearest integer, halves away from zero.
    static int RoundToNearest(float x);

    // ---- sectors (CTovak_FindRedArea_Grid.cpp) ------------------------------
    // Replaces every vertex tag of S by its sector code; always 0.
    int ClassifyShapeSectors(CObjTriMesh& S, const float* buccal, const float* mesial, const float* occlusal);

    // ---- pieces of the steps above, for callers that need them alone --------
    int GetMeanHorizontalNormal(CObjPtCloud& cloud, float* out);
    int GetWallRunRange(CObjPtCloud& L, float s, int closed, int& first, int& last);
    int GetMeridianOutwardDirection(CObjPtCloud& L, float* out);
    int GetCellFractions(const float* V00, const float* V10, const float* V01, const float* V11, const float* q,
                         float& ringFraction, float& meridianFraction);
    int FindFirstPointBehindPlane(CObjPtCloud& cloud, const float* planePoint, const float* planeNormal);

private:
    int FindReductionAreaVariant(CObjTriMesh& S, const float* b, const float* u, float h, float v, int closed,
                                 bool molar, const char* timerLabel, CObjPtCloud& C);
    void FindArea(const std::vector<CORVAObject*>& selection, bool molar);
};
