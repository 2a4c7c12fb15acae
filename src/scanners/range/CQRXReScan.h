#pragma once
// Re-scan planning: from the surface merged from the scans taken so far, the
// next scanner position (tilt, rotation in whole degrees) that sees as much of
// one remaining hole as possible, as squarely as possible.
//
// Angles. A position's viewing direction is CQRXTools::AnglesToDirection; a
// value v goes on the grid of step s as s·round(v / s), rounding half away
// from zero; steps below 1 count as 1. Rotations are compared along the
// shorter arc. A scan cloud carries its position in its scan code: tilt in the
// low 16 bits (two's complement), rotation in the high 16 bits.
//
// Visibility. A hole sample point p is visible from a position when the fast
// mesh blocks neither the ray from p + 0.05·v along the viewing direction v nor
// the one along the second direction, v turned by -30 degrees about z. The
// classes written into the sample tags: 1 faces away (CountVisiblePointsFacing
// only), 2 blocked along v, 3 blocked along the second direction only, 4
// visible.
//
// Holes. The fast mesh's border loops less the bottom border, filtered by
// height, length, top position, normal tilt and how often they were planned
// already, each with a plane and a direction; ordered nearest first from the
// last scan's position. Each filter stage shows its survivors in the active
// view in a colour of its own (the legend Start logs).
//
// Created once per re-scan tool and kept while it is open; the scans vector
// belongs to the caller. User-interface thread; the visibility counts cast
// their rays on several threads with results that do not depend on their
// number.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CORVAMeshGrid;

class CQRXReScan : public CORVABase {
public:
    // Results of Start, AddScan, SkipPosition, CalcAngles.
    static constexpr int Ok = 0;
    static constexpr int MeshFailed = -1;
    static constexpr int NoPosition = -2;
    static constexpr int PositioningError = -3;

    // Visibility classes of the sample tags.
    static constexpr int FacesAway = 1;
    static constexpr int BlockedAlongView = 2;
    static constexpr int BlockedAlongSecond = 3;
    static constexpr int Visible = 4;

    // Largest difference in degrees between a proposal and the scan taken for it.
    static constexpr int DefaultPositioningTolerance = 20;
    // Further positions SkipPosition offers for one hole.
    static constexpr int MaxRetries = 3;
    // Turn of the second direction about z, degrees.
    static constexpr float SecondDirectionTurnDeg = -30.0f;
    // Ray starts sit this far (mm) along the viewing direction off the surface.
    static constexpr float RayStartOffset = 0.05f;

    // A scanner position and what a visibility count found from it.
    class CScan {
    public:
        virtual ~CScan() = default;
        int tilt = -1;
        int rotation = -1;
        int visible = 0;       // points seen from it
        float cosine = 0.0f;   // between its viewing direction and the hole direction
    };

    // A hole of the fast mesh, or an entry of the processed list.
    class HoleElement {
    public:
        virtual ~HoleElement() = default;
        float length = -1.0f;   // closed polyline length of the loop, mm
        // The loop's points in order. Owned by the hole list during one
        // CalcAngles; null in the processed list; the current hole's points
        // to the planner's own cloud.
        CObjPtCloud* border = nullptr;
        int tilt = -1;
        int rotation = -1;
        float centre[3] = {0.0f, 0.0f, 0.0f};
        float normal[3] = {0.0f, 0.0f, 0.0f};
        // In the processed list: how often recorded after the first time.
        int count = 0;
    };

    CQRXReScan();
    ~CQRXReScan() override;
    CQRXReScan(const CQRXReScan&) = delete;
    CQRXReScan& operator=(const CQRXReScan&) = delete;

    // ---- the planner (CQRXReScan.cpp) ---------------------------------------------

    // Resets the used positions, processed holes and top-hole count, enters
    // the positions of `scans` (kept, not owned) as used, builds the fast mesh
    // and plans. 0 with a proposal; -2 when no position is left; -1 when the
    // fast mesh cannot be built.
    int Start(std::vector<CObjPtCloud*>& scans, int& tilt, int& rotation);
    // A scan taken for the proposal (tilt, rotation). -3 (nothing changes, the
    // cloud stays the caller's) when its position differs by more than the
    // tolerance; otherwise the planner takes the cloud (appends it to the
    // scans, or deletes it when its grid position was used already) and plans
    // anew: 0 with the next proposal in tilt, rotation; -2 none left; -1 when
    // the rebuilt mesh fails.
    int AddScan(CObjPtCloud* scan, int& tilt, int& rotation);
    // Rejects the proposal: another position for the same hole (at most three
    // times), then the next hole. 0 with a proposal; -2 none left.
    int SkipPosition(int& tilt, int& rotation);
    // One planning run over the holes of the fast mesh. 0 with a proposal
    // (members hole border, samples, directions, centre and normal set); -2
    // none (border and samples cleared).
    int CalcAngles(int& tilt, int& rotation);
    // Merge, fast filter, sample, smooth and mesh the scans into the fast
    // mesh. 0; -1 when a step fails.
    int BuildFastMesh();
    // The best grid position within HitAngle of (centreTilt, centreRotation),
    // stepping tilt and rotation by the given steps; the rotation comes back
    // wrapped into 0..359 and the cloud's tags hold its classes. 0; -1 when no
    // candidate sees enough points.
    int SearchAngles(CObjPtCloud& points, int centreTilt, int centreRotation, int tiltStep, int rotationStep, int& tilt,
                     int& rotation);
    // Of the candidates seeing at least the best count less half the required
    // count (20 % of the points, at least 1), the one of largest cosine (the
    // first of equals). 0; -1 when the best sees fewer than required.
    int SelectPosition(const std::vector<CScan>& candidates, const CObjPtCloud& points, int& tilt, int& rotation);
    // Number of points of class 4 from the position; writes every point's
    // class into its tag and both directions into the members.
    int CountVisiblePoints(CObjPtCloud& points, int tilt, int rotation);
    // As CountVisiblePoints, but a point whose normal is more than `angle`
    // (radians) off the viewing direction gets class 1 and no rays.
    int CountVisiblePointsFacing(CObjPtCloud& points, int tilt, int rotation, float angle);
    // Appends the pair unless present.
    void AddUsedPosition(int tilt, int rotation);
    // -1 when the pair is a used position, else 0.
    int IsPositionUsed(int tilt, int rotation) const;
    // "** Blocked:" and the used positions, numbered from 1.
    void LogBlocked();
    // The turn matrix applied to a 3-vector.
    void TurnToSecondDirection(const float* in, float* out) const;

    // ---- hole analysis (CQRXReScan_Holes.cpp) ----------------------------------------

    // The filtered holes of the fast mesh with plane, tilt and rotation; the
    // list owns their border clouds (those of holes it held before are
    // deleted).
    void FindHoles(std::vector<HoleElement>& holes);
    // Splits the last hole's loop at `height`: the points below stay its
    // border, each run at or above becomes a hole of its own.
    void SplitBottomBorder(std::vector<HoleElement>& holes, float height);
    // Rough positions by a coarse search, then nearest-first order from the
    // last scan's position; tilt and rotation end as the normals' directions.
    void RoughAnalysis(std::vector<HoleElement>& holes);
    // Counts the hole in the processed list (new entry with count 0).
    void RecordProcessedHole(const HoleElement& hole);
    // Index of the first processed entry of similar normal (within 20
    // degrees), centre (within 2 mm) and length (within 20 %); -1 for none.
    int FindProcessedHole(const HoleElement& hole) const;
    // The lowest point of the hole's cloud lies in the top quarter of the fast
    // mesh's height.
    bool IsTopHole(const HoleElement& hole) const;
    // -1 when the hole's processed match has count 2 or more, else 0.
    int IsHoleDone(const HoleElement& hole) const;
    // Copies the hole's fields, and the cloud into the planner's own, as the
    // current hole.
    void SetCurrentHole(const HoleElement& hole, const CObjPtCloud& cloud);
    // Each hole's border loop into the active view's temporary objects as a
    // polyline of point size 2 and palette colour `colour`.
    void ShowHoles(const std::vector<HoleElement>& holes, int colour);
    // (tilt difference)² + (rotation difference along the shorter arc)².
    int AngularDistance(const HoleElement& a, const HoleElement& b) const;

    // ---- helpers ------------------------------------------------------------------

    // s·round(v / s) with rounding half away from zero; steps below 1 count as 1.
    static int PutOnGrid(int value, int step);
    // The scan position of a scan code (tilt read signed).
    static void ReadScanPosition(int32_t scanCode, int& tilt, int& rotation);
    // |a - b| along the shorter arc of the circle, for angles in degrees.
    static int RotationDifference(int a, int b);
    // Deletes the border clouds of the list's holes and nulls them.
    static void DeleteHoleBorders(std::vector<HoleElement>& holes);

    // ---- read by the re-scan tool ------------------------------------------------------

    const CObjTriMesh& GetFastMesh() const { return m_FastMesh; }
    const CObjPtCloud& GetHoleBorder() const { return m_HoleBorder; }
    const CObjPtCloud& GetHoleSamples() const { return m_HoleSamples; }
    const float* GetViewDirection() const { return m_fViewDirection; }
    const float* GetSecondDirection() const { return m_fSecondDirection; }
    const float* GetHoleCentre() const { return m_fHoleCentre; }
    const float* GetHoleNormal() const { return m_fHoleNormal; }
    // Rays cast since the last CalcAngles.
    int GetShots() const { return m_nShots; }
    const std::vector<CScan>& GetUsedPositions() const { return m_vUsedPositions; }
    const std::vector<HoleElement>& GetProcessedHoles() const { return m_vProcessedHoles; }
    const HoleElement& GetCurrentHole() const { return m_CurrentHole; }
    int GetTopHoleScans() const { return m_nTopHoleScans; }
    int GetRetries() const { return m_nRetries; }

    // ---- state (members in this order) -----------------------------------------------

    std::vector<CScan> m_vUsedPositions;
    std::vector<HoleElement> m_vProcessedHoles;
    std::vector<CObjPtCloud*>* m_pScans = nullptr;
    CObjTriMesh m_FastMesh;
    CObjPtCloud m_HoleBorder;
    CObjPtCloud m_HoleSamples;
    float m_fViewDirection[3] = {0.0f, 0.0f, 0.0f};
    float m_fSecondDirection[3] = {0.0f, 0.0f, 0.0f};
    float m_fHoleCentre[3] = {0.0f, 0.0f, 0.0f};
    float m_fHoleNormal[3] = {0.0f, 0.0f, 0.0f};
    // Section "QRX_RS", copied at construction.
    int m_nTiltMin = 0;
    int m_nTiltMax = 0;
    int m_nTiltDelta = 0;
    int m_nRotDelta = 0;
    float m_fHoleMinSize = 0.0f;     // mm
    float m_fHoleMinHeight = 0.0f;   // mm
    int m_nShots = 0;
    int m_nHitAngle = 0;                                         // degrees
    int m_nPositioningTolerance = DefaultPositioningTolerance;   // degrees
    // Rows (cos θ, -sin θ, 0), (sin θ, cos θ, 0), (0, 0, 1), θ = -30°.
    float m_fTurnMatrix[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    int m_nRetries = 0;
    HoleElement m_CurrentHole;
    int m_nTopHoleScans = 0;

private:
    // The fast mesh's triangle grid (cell 3 average edge lengths); null for a
    // mesh without triangles, whose rays hit nothing.
    const CORVAMeshGrid* FastMeshGrid();
    // The visibility count; with `facing` a point whose normal has a cosine
    // below facingCosine with the viewing direction gets class 1.
    int CountClasses(CObjPtCloud& points, int tilt, int rotation, bool facing, float facingCosine);
    // Removes the holes `drop` picks, deleting their borders; order kept.
    template <class Drop>
    static void RemoveHoles(std::vector<HoleElement>& holes, Drop drop);

    // The current hole's points (m_CurrentHole.border points here).
    std::unique_ptr<CObjPtCloud> m_pCurrentHoleCloud;
};
