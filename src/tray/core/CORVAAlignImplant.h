#pragma once
// Implant alignment and emergence profiles: the algorithm class behind
// "Align Implant" (33540) and "Create Emergence Profile" (33594). The
// dispatcher creates one instance on its stack for one command and hands it
// the selection.
//
// Implant frame: the centre c of the implant's circular border (radius
// 1.704 mm), the axis a along the circle's normal turned against the mean
// normal of the border points, and the reference direction r from the centre
// to the middle of the gap in the border (89 to 91 degrees to a).
//
// "Align Implant" finds the border among the mesh's boundary loops, detects
// the frame and adds a copy of the implant moved so that its frame lands on
// the target frame (0, 0.001, 0), axis +y, reference -x (status "Aligned",
// the implant kept). The other border searches (planar patches with a hole,
// half borders split at corners, right-angled edges) and the cloud and
// transform variants share the frame detection.
//
// The emergence profile is a ring of 100 sections of 20 points from the
// implant's platform curve (name ending in "_pl") to its gingival curve
// ("_zp") along the model surface; see CreateEmergenceProfile.
//
// User-interface thread only.

#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;

class CORVAAlignImplant : public CORVABase {
public:
    // Radius of the implant border the commands search, and the window
    // around it (exclusive bounds).
    static constexpr float BorderRadius = 1.704f;
    static constexpr float RadiusWindow = 0.05f;

    CORVAAlignImplant();
    ~CORVAAlignImplant() override;
    CORVAAlignImplant(const CORVAAlignImplant&) = delete;
    CORVAAlignImplant& operator=(const CORVAAlignImplant&) = delete;

    // ---- implant alignment -----------------------------------------------------------

    // "Align Implant": one undo step; for each selected mesh the border by
    // FindCircularBorder, the frame shown by ShowImplantFrame and the moved
    // copy added; "Error aligning implant!" for each object that fails.
    void AlignImplant(const std::vector<CORVAObject*>& selection);
    // As AlignImplant, but each selected cloud is the border curve itself and
    // the target point is (0, 0.84, 0); the result is the moved cloud.
    void AlignImplantClouds(const std::vector<CORVAObject*>& selection);

    // Detects the frame on `curve` and shows it in the active view (the curve
    // as a temporary cloud, the centre, 10 mm of the axis, 5 mm of the
    // reference). `result` is not touched. With `rotation` / `translation`
    // (9 floats row by row, 3 floats) the rigid transform that moves the
    // detected frame onto the target frame is written. 0, or -1 when the
    // detection fails (nothing shown).
    int ShowImplantFrame(CObjPtCloud& curve, CObjTriMesh* result, const float* targetPoint, const float* targetAxis,
                         const float* targetReference, float* rotation = nullptr, float* translation = nullptr);
    // Centre, axis and reference of the frame; -1 for a curve of fewer than
    // three points, a border without a gap or a reference outside 89 to 91
    // degrees to the axis.
    int DetectImplantFrame(CObjPtCloud& curve, float* centre, float* axis, float* reference);
    // The smallest of the circles through the points i, i + k, i + 2k
    // (k = n / 3). Radius -1 (centre and normal unwritten) when no circle
    // could be fitted (fewer than three points).
    void FitSmallestTripleCircle(const CObjPtCloud& curve, float* centre, float* normal, float* radius);

    // Method 2: the first boundary loop whose smallest triple circle has a
    // radius strictly within radius ± 0.05 is copied into `curve`. 0 / -1.
    int FindCircularBorder(CObjTriMesh& mesh, CObjPtCloud& curve, float radius);
    // Method 0: as method 2 over the boundary loops of the planar patches
    // (more than 50 triangles) that have at least two loops. 0 / -1.
    int FindCircleOnPlanarPatches(CObjTriMesh& mesh, CObjPtCloud& curve, float radius);
    // Method 1: tags with 1 (others 0) and marks in the view the vertices on
    // edges whose triangles meet at 89 to 91 degrees (exclusive). Finds no
    // border: always -1, `curve` not filled.
    int ShowRightAngleEdges(CObjTriMesh& mesh, CObjPtCloud& curve);
    // Method 3: the single boundary loop of each planar patch split at its two
    // corners; the first chain, then the second, tested as in method 2. 0 / -1.
    int FindCircularBorderHalf(CObjTriMesh& mesh, CObjPtCloud& curve, float radius);
    // Patches of triangles whose normals lie within 1 degree of their seed's;
    // triangle tags become patch numbers; the patches of more than
    // `minimumTriangles` triangles are appended (the caller owns them). -1
    // when none is.
    int SplitIntoPlanarPatches(CObjTriMesh& mesh, std::vector<CObjTriMesh*>& patches, int minimumTriangles);
    // Splits a closed loop at its two corners (points whose neighbours lie
    // less than 60 degrees apart as seen from it) into the chains corner 1 to
    // corner 2 and corner 2 to corner 1, ends included. -1 unless exactly two
    // corners exist.
    int SplitLoopAtCorners(const CObjPtCloud& loop, CObjPtCloud& first, CObjPtCloud& second);

    // The border by `method` (0 to 3), then ShowImplantFrame with the given
    // target frame. -1 for another method or when either step fails.
    int AlignImplantByType(CObjTriMesh& mesh, CObjTriMesh* result, float radius, const float* targetPoint,
                           const float* targetAxis, const float* targetReference, int method);
    // The rigid transform (rotation 3 x 3 row by row, translation) that moves
    // the implant's frame onto (0, y, 0), +y, -x, with the border by `method`.
    // -1 for another method, a failed search or a failed detection.
    int ComputeImplantTransform(CObjTriMesh& mesh, float radius, float targetHeight, float* rotation,
                                float* translation, int method);
    // Marks each point tagged 1 in the view (size 4.0, colour index 1); -1.
    int ShowTaggedPoints(const CObjPtCloud& cloud);

    // ---- emergence profile -------------------------------------------------------------

    // "Create Emergence Profile": the keep-old-data question, one undo step
    // and a profile for each selected mesh (suffix "EP", status "Emergence
    // profile", colour 0xD488AA), with a message for each one that fails.
    void CreateEmergenceProfile(const std::vector<CORVAObject*>& selection);
    // The last objects of the document whose names end in "_pl" and "_zp"
    // (any case) into elements[0] and elements[1], and the unit normal of the
    // pl curve's plane with z >= 0. -1 unless both exist and the plane fits.
    int FindProfileElements(std::vector<CObjPtCloud*>& elements, float* axis);
    // The profile of `model` between the two curves into `result`. 0 / -1.
    int BuildEmergenceProfile(CObjTriMesh& model, const CObjPtCloud& pl, const CObjPtCloud& zp, const float* axis,
                              CObjTriMesh& result);
    // A = pl and B = zp (with the model's normals) resampled to `count`
    // points, both counter-clockwise, B's start aligned to A's. Always 0.
    int PrepareProfileCurves(CObjTriMesh& model, const CObjPtCloud& pl, const CObjPtCloud& zp, CObjPtCloud& a,
                             CObjPtCloud& b, const float* axis, int count);
    // Turns B's start so that the summed squared distances to A are least.
    void AlignCurveStart(const CObjPtCloud& a, CObjPtCloud& b);
    // The largest connected part of the model's triangles whose corners lie
    // closer than maxToB to B and farther than minToA from A. Vertex and
    // triangle tags of `model` are overwritten. Always 0.
    int ExtractProfileBand(CObjTriMesh& model, const CObjPtCloud& a, const CObjPtCloud& b, float minToA, float maxToB,
                           CObjTriMesh& band);
    // Section `index` (from A[index] to B[index]) as `count` points appended
    // to `points`: along the band's plane section where one ends within
    // sqrt(0.2) of B[index], else along a spline between the two points.
    void TraceProfileSection(CObjTriMesh& band, const CObjPtCloud& a, const CObjPtCloud& b, const float* axis,
                             int index, int count, CObjPtCloud& points);
    // The profile lofted between the two curves (100 x 20), smoothed. 0 / -1.
    int LoftEmergenceProfile(CObjTriMesh& model, const CObjPtCloud& pl, const CObjPtCloud& zp, const float* axis,
                             CObjTriMesh& result);

private:
    int FindBorderByMethod(CObjTriMesh& mesh, CObjPtCloud& border, float radius, int method);
    // Tests the loops in order as method 2 does; the first match into `curve`.
    bool FirstMatchingLoop(const std::vector<CObjPtCloud*>& loops, CObjPtCloud& curve, float radius);
    // Adds a copy of `source` moved by the transform with the status
    // "Aligned" (source kept).
    void AddAligned(CORVAObject& source, const float* rotation, const float* translation);
};
