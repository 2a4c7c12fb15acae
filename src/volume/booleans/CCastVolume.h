#pragma once
// Solids swept along curves: beads along a tray's border (closed curve, no
// caps), clasps, connectors, lower bases and finish lines of cast partial
// dentures (open curve, rounded caps), and the editing of such a solid's
// profile values afterwards (CCastVolume_Editing.cpp).
//
// Profile values of a curve point live in its point tag: bits 0-15 the
// cross-section height x 1000, bits 16-31 the half-width x 1000 (unsigned,
// mm, rounded half away from zero). The profile number is the curve object's
// integer tag (GetObjectTag): 0 to 4 one of the five "VOLCONTOUR" contours,
// 5 (BuildSweptSolid only) a triangle generated per point from its height,
// half-width and tilt angle.
//
// Profile frame: a contour lies in the plane x = 0; y is the height axis
// (scaled by the height, swept against the point normal), z the width axis
// (scaled by the half-width, swept across the curve); x runs along the curve.
//
// Created on the stack of its caller, user-interface thread only.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjSplineCurve.h"
#include "objects/CObjTriMesh.h"

class CCastVolume : public CORVABase {
public:
    enum : int { castOk = 0, castFailed = -1 };

    // Profile slots and the resource ids they are loaded from.
    static constexpr int ProfileSlotCount = 5;
    static constexpr int ProfileResourceIds[ProfileSlotCount] = {505, 504, 507, 508, 509};
    // Profile number of the triangle generated per curve point.
    static constexpr int GeneratedTriangleProfile = 5;
    // Points of a generated triangle ring and the index of its apex.
    static constexpr int TriangleRingSize = 34;
    static constexpr int TriangleApexIndex = 21;
    // Rings of each rounded end cap.
    static constexpr int CapRingCount = 10;

    CCastVolume();
    ~CCastVolume() override;
    CCastVolume(const CCastVolume&) = delete;
    CCastVolume& operator=(const CCastVolume&) = delete;

    // ---- profile values in a point tag --------------------------------------

    // Height and half-width (mm) from a packed tag.
    static float GetTagHeight(int32_t tag);
    static float GetTagHalfWidth(int32_t tag);
    // Packs both values x 1000, rounded half away from zero, each clamped to
    // 0 .. 65535.
    static int32_t PackProfileValues(float height, float halfWidth);

    // ---- building (CCastVolume.cpp) -------------------------------------------

    // Fills the cloud with the "VOLCONTOUR" contour of that id (normal 0,
    // default colour, tag 0) and updates its box. -1, cloud unchanged, when
    // the program holds no such contour or its data is malformed.
    int LoadProfileResource(int resourceId, CObjPtCloud& cloud);

    // Closed sweep without caps (tray beads): the cross-section is lifted by
    // (height x liftFactor - 0.05) along the point normals, self-intersections
    // are removed. 0; also 0 with an empty mesh for a curve below 2 points.
    // -1 with an empty mesh for a profile number outside 0 to 4, an empty
    // profile slot or fewer than two rings.
    int SweepProfileAlongCurve(CObjPtCloud& curve, CObjTriMesh& mesh, float liftFactor);

    // Open sweep with rounded caps; keeps the prepared curve in m_SweptCurve
    // for the editing operations. angles: one tilt angle (radians) per input
    // point. 0; 0 with an empty mesh below 2 points; -1 with an empty mesh
    // when the curve cannot be prepared, the angles list is shorter than the
    // curve or the profile number is outside 0 to 5 (or names an empty slot).
    int BuildSweptSolid(CObjPtCloud& curve, std::vector<float>& angles, CObjTriMesh& mesh);

    // Profile-5 solid of the stored swept curve whose ridge follows the
    // guide instead of the computed apex. Does nothing unless the swept
    // curve's profile number is 5; leaves the mesh empty when the guide has
    // too few points to pair its first and last 10 with the cap frames and
    // keep two for the curve (fewer than 22).
    void BuildFinishLineSolidAlongGuide(CObjPtCloud& guide, CObjTriMesh& mesh);

    // Resamples the input at 1 mm into m_SweptCurve with interpolated
    // normals, profile values and angles (m_vPointAngles). 0, or -1.
    int PrepareSweptCurve(CObjPtCloud& curve, const std::vector<float>& angles);

    // The swept curve with 10 cap rings' frames before and after it: points
    // with normal and packed profile values, one angle per frame.
    void BuildFramesWithEndCaps(int endCapMode, CObjPtCloud& frames, std::vector<float>& frameAngles);

    // Rebuilds the solid of the stored swept curve into the (cleared) mesh.
    // 0, or -1 with an empty mesh for an invalid profile number, an empty
    // slot or a swept curve below 2 points.
    int MeshSweptProfile(CObjTriMesh& mesh);

    // The generated triangle of height h, width w at y = 0 and tilt alpha
    // (radians) as a 34-point ring in the plane x = 0; apex at point 21.
    void BuildTriangleProfile(float height, float halfWidth, float angle, CObjPtCloud& ring);

    // ---- ring mesher (CCastVolume_Rings.cpp) ------------------------------------

    // Appends the closed tube through the rings (ringSize points each,
    // normals holding the direction of travel), refined along the curve to
    // about 0.2 mm. Fewer than two rings or a ring size below 1 append
    // nothing.
    void MeshRings(CObjPtCloud& rings, int ringSize, CObjTriMesh& mesh);

    // Replaces the line by cubic pieces between its points, sampleCounts[i]
    // samples in gap i; at gap `specialIndex` (start) and n-1-specialIndex
    // (end) the stored directions serve as tangents.
    void InterpolateLongitudinalLine(CObjPtCloud& line, int specialIndex, const std::vector<int>& sampleCounts);

    // Closes both ends of a tube laid out as MeshRings does with the
    // triangulated profile polygon.
    void CapTubeEnds(CObjTriMesh& mesh, CObjPtCloud& profile);

    // Replaces the cloud by the 34-point outline of the triangle through its
    // first three points (8, 13 and 13 points per edge).
    void ResampleTriangleOutline(CObjPtCloud& cloud);

    // ---- editing (CCastVolume_Editing.cpp) --------------------------------------

    // Changes half-width, height and angle around the swept-curve point
    // nearest to (x, y, z) and rebuilds the solid into the mesh.
    void AdjustProfileAtPoint(float x, float y, float z, float halfWidthChange, float heightChange, float angleChange,
                              CObjTriMesh& mesh);
    // Moves the profile values of the swept curve onto the new curve by
    // relative arc length and rebuilds the solid.
    void ReplaceCurveKeepingProfile(CObjPtCloud& newCurve, CObjTriMesh& mesh);
    void GetProfileAtPoint(const float* position, float& halfWidth, float& height, float& angle);
    void GetProfileAtLengthFromStart(float length, float& halfWidth, float& height, float& angle);
    void GetProfileAtLengthFromEnd(float length, float& halfWidth, float& height, float& angle);
    // Writes half-width and height into the points within `length` of the
    // chosen ends; does not rebuild the solid.
    int SetProfileDimensions(bool fromStart, bool fromEnd, float length, float halfWidth, float height);
    // Height of one point's tag; its half-width stays.
    void SetPointHeight(CORVAPt& point, float height);

    // ---- data -------------------------------------------------------------------

    // 0: each cap as long as the half-width at its end; otherwise both caps a
    // quarter of the first point's half-width.
    int32_t m_nEndCapMode = 0;
    float m_fHeightMin = 0.5f;
    float m_fHeightMax = 2.0f;
    float m_fHalfWidthMin = 0.5f;
    float m_fHalfWidthMax = 2.0f;
    float m_fAngleMin = -0.7853982f;   // radians
    float m_fAngleMax = 0.7853982f;
    // Built by BuildSweptSolid: points about 1 mm apart with normals and
    // packed profile values; its object tag is the profile number.
    CObjPtCloud m_SweptCurve;
    std::vector<CObjPtCloud> m_vProfiles;
    CObjSplineCurve m_SplineCurve;
    // One tilt angle (radians) per swept-curve point.
    std::vector<float> m_vPointAngles;
};
