#pragma once
// The ring retention of a cast framework: ring-shaped elements (closed tubes
// around an opening, the "hole") placed along a contour drawn on an offset
// surface, each lying on the surface around its placement point; on OK the
// rings are united, the band around the union seams is re-meshed, and the
// picked stops are added to the construction and cut out of the offset
// "RetentionOffsetIP".
//
// Sizes are radii in millimetres: rx half the width of the ring's
// cross-section, ry its height scale (the section's height semi-axis is
// 1.1 ry), rh the radius of the opening. Elements sit at arc length
// 2 rx + rh from the contour's start and then every 2 rx + 2 rh - 0.25, so
// that neighbours share a wall 0.25 wide.
//
// Use (the holes-and-stops tool):
//   CCastRetentionAreaTZ builder;
//   builder.BuildElements(surface, contour, preview, rx, ry, rh);   // each change
//   builder.UniteElements(preview, stops);                          // on OK
// The surface needs its adjacency and its mesh grid (the tool prepares them;
// BuildElements makes missing ones before its parallel loop reads them).
//
// Flat ring pair of a stop: 2k vertices, 0 the top centre, 1 .. k - 1 its
// rim, k the bottom centre; its axis runs from vertex 0 to vertex k.
//
// Results: 0 success, -1 failure. User-interface thread only; the ring
// sampling runs an OpenMP loop inside.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "core/CORVAPt.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CCastRetentionAreaTZ : public CORVABase {
public:
    static constexpr int Success = 0;
    static constexpr int Failure = -1;
    // "VOLCONTOUR" resources: the unit circle and the ellipse 1.0 x 1.1.
    static constexpr int CircleProfileId = 529;
    static constexpr int EllipseProfileId = 530;
    // Planes through the placement point (every 7.2 degrees over half a
    // turn), two ring samples each.
    static constexpr int SectionPlanes = 25;
    static constexpr int RingSlots = 2 * SectionPlanes;
    // A section walk crosses at most this many triangles beyond the first.
    static constexpr int MaxWalkSteps = 100;
    // Placement points farther from the surface give no ring (mm).
    static constexpr float FootSearchDistance = 0.1f;
    // Neighbouring rings overlap by this much (mm).
    static constexpr float WallOverlap = 0.25f;
    // Union vertices this close to a seam point bound the re-meshed band (mm).
    static constexpr float SeamMatchDistance = 0.05f;
    // Radii while no build runs.
    static constexpr float NoSize = -1.0f;

    // Loads the circle (529) and the ellipse (530); a missing one stays empty.
    CCastRetentionAreaTZ();
    ~CCastRetentionAreaTZ() override;
    CCastRetentionAreaTZ(const CCastRetentionAreaTZ&) = delete;
    CCastRetentionAreaTZ& operator=(const CCastRetentionAreaTZ&) = delete;

    // The "VOLCONTOUR" profile of that id into target (normals 0, default
    // colour, tag 0, box computed). 0, or -1 with target unchanged.
    int LoadProfile(int resourceId, CObjPtCloud& target);

    // ---- elements (CCastRetentionAreaTZ.cpp) ----------------------------------------

    // The rings along the contour (open, in drawing order, with normals),
    // appended one after another into result (not united); the rings stay
    // as GetElements until the next build. Sizes whose ring spacing
    // 2 rx + 2 rh - 0.25 is not positive place nothing. Returns 0.
    int BuildElements(CObjTriMesh& surface, CObjPtCloud& curve, CObjTriMesh& result, float xRadius, float yRadius,
                      float holeRadius);
    // Placement points on the smoothed contour (the radii of the running
    // build): at most one per segment, normal the normalised sum of the
    // segment's end normals.
    void ComputeElementPositions(CObjPtCloud& smoothed, CObjPtCloud& positions);
    // One ring around the placement point into element (empty when no
    // section sample succeeds).
    void BuildElement(CObjTriMesh& surface, const CORVAPt& placement, CObjTriMesh& element);
    // The 50 ring samples around the placement point, once around it in
    // 7.2-degree steps (slot i + 25 opposite slot i), each at arc length
    // `limit` along its section; failed samples keep tag -1.
    void SampleRing(CObjTriMesh& surface, const CORVAPt& placement, float limit, std::vector<CORVAPt>& slots);
    // Two ring samples from the section of the surface by the plane through
    // the point's foot (moved 1 % towards its triangle's centroid) with
    // normal m: b on the side of n x m, a opposite, each at arc length
    // `limit` along the section. 0, or -1 with both tags -1.
    int SampleSection(CObjTriMesh& surface, const float* point, const float* m, const float* n, float limit, CORVAPt& a,
                      CORVAPt& b);
    // End of a walked section polyline (at least two points): on the line of
    // its last segment at arc length `limit`, with the normal of the
    // triangle nearest to the last point within 1.0 (`fallbackNormal` when
    // none is), tag 1.
    void GetSectionEndPoint(CObjTriMesh& surface, const CObjPtCloud& polyline, float limit, const float* fallbackNormal,
                            CORVAPt& end);
    // The closed tube of the ellipse profile (semi-axes rx and 1.1 ry) along
    // the closed ring of samples, lifted by rx / 40 along their normals.
    void SweepRing(CObjPtCloud& ring, float xRadius, float yRadius, CObjTriMesh& element);
    // Appends the profile once per path point, moved so that its origin
    // lands on the point, its z axis on the closed path's tangent and its y
    // axis on the point's normal.
    void SweepProfile(const CObjPtCloud& path, const CObjPtCloud& profile, CObjTriMesh& tube);
    // The triangles of a closed tube whose vertices are `rings` rings of
    // ringPoints each, ring i at ringPoints x i; then box and normals.
    static void JoinRings(CObjTriMesh& tube, int rings, int ringPoints);

    // ---- union, seams and stops (CCastRetentionAreaTZ_Union.cpp) -----------------------

    // construction = union of the rings of the last build, seam band
    // re-meshed, stops added (a failure there shows message 358 and the
    // union still counts). 0 (also with no rings: construction empty), or -1
    // when a union of two rings fails (construction = the union so far).
    int UniteElements(CObjTriMesh& construction, std::vector<CObjTriMesh>& stops);
    // Tags the construction's vertices nearest to the seam points (within
    // 0.05) with 1, the others -1, and re-meshes the band around them.
    void MarkIntersectionPoints(CObjTriMesh& construction, CObjPtCloud& seam);
    // The two triangle rings around the vertices tagged 0 or more smoothed,
    // reduced and glued back, remaining holes filled. 0, or -1 with the
    // geometry unchanged (multiple edge in the band, failed reduction).
    int ReduceIntersectionArea(CObjTriMesh& construction);
    // The stops closed into tubes and united with the construction, only its
    // largest part kept; each stop's auxiliary integer (m_nScanGridSize) 1
    // when its axis crosses the construction, else -1; the narrower tubes of
    // the crossing stops cut out of "RetentionOffsetIP". 0 or -1.
    int AddStops(CObjTriMesh& construction, std::vector<CObjTriMesh>& stops);
    // The axis marking of AddStops alone.
    void MarkStopsCrossing(CObjTriMesh& mesh, std::vector<CObjTriMesh>& stops);
    // A closed torus into the work mesh: centre line the circle scaled by
    // a + b and lifted by a / 4, the ellipse scaled by a swept along it with
    // its height axis on the world z axis.
    void BuildTorus(float a, float b);

    // ---- state ------------------------------------------------------------------------

    const CObjPtCloud& GetCircleProfile() const { return m_CircleProfile; }
    const CObjPtCloud& GetEllipseProfile() const { return m_EllipseProfile; }
    const CObjTriMesh& GetWorkMesh() const { return m_WorkMesh; }
    const std::vector<CObjTriMesh>& GetElements() const { return m_vElements; }
    float GetXRadius() const { return m_fXRadius; }
    float GetYRadius() const { return m_fYRadius; }
    float GetHoleRadius() const { return m_fHoleRadius; }

private:
    CObjPtCloud m_CircleProfile;
    CObjTriMesh m_WorkMesh;
    CObjPtCloud m_EllipseProfile;
    float m_fXRadius = NoSize;
    float m_fYRadius = NoSize;
    float m_fHoleRadius = NoSize;
    std::vector<CObjTriMesh> m_vElements;
};
