#pragma once
// The geometry builder behind the retention features of trays: cuts a region
// out of a mesh along a closed curve, turns it to its mean normal, lays a
// staggered grid of retention elements or beads over it, builds closed offset
// shells and ring tubes, and builds the cones, channel bodies, holes and stops
// that stand on or go through a tray wall, combined with the tray by Booleans.
//
// Millimetres throughout. A region turned by AlignToMeanNormal carries the
// turning rotation R in its frame rotation and a zero frame translation; the
// operations on such a region move their results back into model
// coordinates with the inverse transform Rᵀ·(p - t).
//
// Templates: a closed unit sphere ("NormSphere.ois"), a closed cone of base
// radius 1 and height 4.9 about the z axis with its base at the origin
// ("BaseCone.ois") and a flat disc of radius 1 in z = 0 facing +z with 401
// vertices whose first 100 are its rim in order about the axis
// ("BaseDisc.ois"), read from the built-in geometry package. An entry that is
// missing or unusable is made in code instead, logged once per process.
//
// Results: 0 success, -1 failure. No operation shows a message; the tools
// report failures in their own words. User-interface thread only.

#include <cstdint>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"

class CORVAMeshGrid;

class CCastRetentionArea : public CORVABase {
public:
    static constexpr int Success = 0;
    static constexpr int Failure = -1;

    // Element kinds of the grid.
    static constexpr int KindCircular = 0;
    static constexpr int KindSquare = 1;
    // Rim vertices of a circular element and of its outline.
    static constexpr int CircleSegments = 50;
    // Half height of a closed element (mm): closed elements are 10 high.
    static constexpr float ClosedElementHalfHeight = 5.0f;
    // Grid rays start this far above the region's box (mm).
    static constexpr float RayStartLift = 10.0f;
    // Outlines float this far above their element (mm).
    static constexpr float OutlineLift = 0.005f;
    // Height of the cone template along z (mm).
    static constexpr float ConeTemplateHeight = 4.9f;
    // Vertices of the disc template and of its rim.
    static constexpr int DiscVertices = 401;
    static constexpr int DiscRimVertices = 100;
    // Rings between the two discs of a channel or stop body.
    static constexpr int BodyRings = 18;
    // Each end of a channel body lies this far beyond its wall crossing (mm).
    static constexpr float BodyEndOverhang = 0.1f;
    // Cell (mm) of the voxel grids of the hole area.
    static constexpr float HoleGridCellSize = 0.1187f;
    // The inner surface of an offset shell lies this far inside the patch (mm).
    static constexpr float ShellInnerOffset = -0.1f;
    // Rim vertices of a tube's first ring move this far inward (mm).
    static constexpr float RingTubeInset = 0.03f;
    // Largest end area (mm²) the ring tube fills.
    static constexpr float RingTubeMaxHoleArea = 100.0f;
    // A cloud point takes the tag of a mesh vertex this close (mm).
    static constexpr float TagMatchDistance = 0.001f;
    // A stop's bottom floats this far over the surface it stands on (mm):
    // beyond the Booleans' retry shifts, so that over a zero spacer the stop
    // lies inside the tray wall instead of on its inner side.
    static constexpr float StopLift = 0.02f;
    // Over a median gap thinner than this (mm; the Booleans' retry shift) a
    // stop stands StopLift inside the tray's inner side instead: a bottom off
    // the surface would stand out of the tray as a sliver that the seam
    // smoothing cuts back into the wall.
    static constexpr float StopThinGap = 0.06f;
    // Longest edge (mm) of the surface under a stop, for a round outline.
    static constexpr float StopEdgeLength = 0.25f;

    // Loads the sphere, cone and disc templates in that order.
    CCastRetentionArea();
    ~CCastRetentionArea() override;
    CCastRetentionArea(const CCastRetentionArea&) = delete;
    CCastRetentionArea& operator=(const CCastRetentionArea&) = delete;

    // ---- region and layout (CCastRetentionArea.cpp, CCastRetentionArea_Grid.cpp) -------

    // region = the part of mesh left of the closed curve once the curve runs
    // counter-clockwise as the view sees it (viewOriented 1) or as seen from
    // +z (0), with its short edges collapsed. The mesh gains a grid and edge
    // tables; the curve is not changed. 0 or -1.
    int ClipRegionAtCurve(CObjTriMesh& mesh, const CObjPtCloud& curve, CObjTriMesh& region, uint8_t viewOriented);
    // Step 2 of ClipRegionAtCurve alone: whether the curve runs
    // counter-clockwise as the view sees it (viewOriented 1; without a view
    // as seen from +z) or as seen from +z (0).
    bool IsCurveCounterClockwiseInView(const CObjPtCloud& curve, uint8_t viewOriented);
    // aligned = mesh turned so that the normalised sum of its triangle
    // normals points along +z; the rotation goes to aligned's frame rotation,
    // its frame translation is 0.
    void AlignToMeanNormal(CObjTriMesh& mesh, CObjTriMesh& aligned);

    // Grid ray starts at height zmax + 10 along start ± k·spacing·direction
    // (x and y of the direction), ending with the first point beyond the box
    // on each side.
    void AddGridRow(float startX, float startY, const float* direction, float spacing, float xmin, float xmax,
                    float ymin, float ymax, float zmax, CObjPtCloud& cloud);
    // Staggered element grid over a turned region: start, rowDir and colDir
    // are (x, y) in the region's frame; kind 0 circular (diameter size,
    // outline diameter outlineSize), 1 square (side size); closed 1 builds
    // bodies 10 high centred on the placement, else flat elements depth above
    // the surface. Elements (and outlines when given) are appended in model
    // coordinates; the ray starts are kept in GetRayStartPoints. Returns 0.
    int BuildElementGrid(CObjTriMesh& region, const float* start, float depth, const float* rowDir, const float* colDir,
                         float size, float outlineSize, float spacing, int kind, uint8_t closed, CObjTriMesh& elements,
                         CObjPtCloud* outlines);
    // One circular element at the hit of the point's ray (from its position
    // along its normal) with the region's grid; nothing on a miss.
    void PlaceCircularElement(CObjTriMesh& region, const CORVAPt& rayStart, float depth, float radius,
                              float outlineRadius, uint8_t closed, CObjTriMesh& elements, CObjPtCloud* outlines);
    // One square element of half side halfSide, its sides along rowDir and
    // colDir (x and y used), at the hit of the point's ray; nothing on a miss.
    void PlaceSquareElement(CObjTriMesh& region, const CORVAPt& rayStart, float depth, float halfSide,
                            const float* rowDir, const float* colDir, uint8_t closed, CObjTriMesh& elements);
    // Elements at the points of a cloud instead of a grid: each point's ray
    // runs along its normal ((0, 0, -1) when it has none) onto the mesh;
    // kind 0 circular of radius size / 2, kind 1 square of half side
    // size / 2 along x and y; depth 0. Model coordinates; the mesh gains a
    // grid. Returns the number of elements placed.
    int PlaceElementsAtPoints(CObjTriMesh& mesh, const CObjPtCloud& points, int kind, float size, uint8_t closed,
                              CObjTriMesh& elements);
    // Beads over a turned region: the sphere template scaled to the diameter
    // at every grid point whose ray (from zmax + 11) hits, its centre r / 2
    // above the hit along the face normal; separate closed meshes, appended
    // in model coordinates. Returns 0.
    int PlaceSpheres(CObjTriMesh& region, const float* start, const float* rowDir, const float* colDir, float diameter,
                     float spacing, CObjTriMesh& spheres);
    // Drops the point along its normal ((0, 0, -1) when it has none) onto the
    // mesh and appends a copy of the template moved to size / 2 above the
    // hit along the face normal. 0, or -1 when the ray misses.
    int PlaceMeshAtRayHit(CObjTriMesh& mesh, const CORVAPt& point, const CObjTriMesh& pattern, float size,
                          CObjTriMesh& out);

    // ---- shells, unions and ring tubes (CCastRetentionArea_Shells.cpp) ----------------

    // Closed shell over the region of the curve: the region offset by
    // `offset` (outer surface, its triangles first), offset by -0.1 (inner)
    // and both stitched; the outer surface's triangle count goes to the
    // shell's auxiliary integer (m_nScanGridSize). -1 at the first failing
    // step, the shell as far as it got.
    int BuildOffsetShell(CObjTriMesh& mesh, const CObjPtCloud& curve, float offset, CObjTriMesh& shell);
    // The offset shell over the region's patch refined to half its average
    // edge length (outer offset `offset`, inner -0.1, stitched), the closed
    // elements at the given points (kind and size as PlaceElementsAtPoints)
    // cut out of it on a grid and healed, and, when ring pairs are given,
    // each pair's tube (ExtrudeRingPair against the shell) united with it.
    // The auxiliary integer keeps the outer count only while nothing was
    // cut or added (-1 then). 0 or -1.
    int BuildRefinedOffsetShell(CObjTriMesh& mesh, const CObjPtCloud& curve, float offset,
                                const CObjPtCloud& elementPoints, int kind, float elementSize,
                                const std::vector<CObjTriMesh*>* ringPairs, float ringThickness, CObjTriMesh& shell);
    // result = first ∪ second by a mesh Boolean with its default tries. 0, or
    // -1 when the Boolean does not return 0; solids that do not touch unite
    // to 0 with both in the result.
    int Unite(CObjTriMesh& first, CObjTriMesh& second, CObjTriMesh& result);
    // A ring pair has 2k vertices: 0 the first ring's centre, 1 .. k - 1 its
    // rim in order, k the second ring's centre. tube = the pair with the
    // first rim pulled 0.03 towards its centre, closed by CloseRingTube.
    void BuildRingTube(const CObjTriMesh& rings, CObjTriMesh& tube);
    // Replaces the ring pair by the closed tube of layers m apart (m the
    // first rim's spacing) from the first centre to at or beyond the second;
    // the tube faces outward when the rim runs clockwise about the axis from
    // the first centre to the second. A pair of fewer than 8 points, or
    // without an axis or a rim spacing, is left as it is.
    void CloseRingTube(CObjTriMesh& mesh);
    // The pair moved along its axis (first centre towards second) by the
    // deepest hit of its rim rays in `mesh` plus half the thickness, closed
    // into a tube. 0, or -1 when no rim ray hits or the pair has fewer than
    // 8 vertices.
    int ExtrudeRingPair(const CObjTriMesh& rings, CObjTriMesh& mesh, float thickness, CObjTriMesh& tube);
    // Each pair extruded against `first`, the tubes united with each other,
    // then subtracted from `first` and united with `second` (both replaced
    // on success). 0, or -1 when a pair or a Boolean fails (meshes unchanged).
    int BuildRingTubes(const std::vector<CObjTriMesh*>& ringPairs, float thickness, CObjTriMesh& first,
                       CObjTriMesh& second);

    // ---- cones, holes, channel bodies and stops (CCastRetentionArea_Bodies.cpp) -------

    // Cones of `height` on the tray at the preview's flat circular elements,
    // united with each other where they cross and then with the tray into
    // result, seam smoothed. The tray gains a grid. 0, or -1 when no cone
    // could be placed or the union with the tray fails.
    int BuildConeArea(CObjTriMesh& tray, CObjTriMesh& parts, float height, CObjTriMesh& result);
    // cone = the template with x and y times radius and z times height / 4.9.
    void ScaleCone(const CObjTriMesh& pattern, CObjTriMesh& cone, float radius, float height);
    // Channel bodies through the tray at the preview's elements (far radius
    // = ratio × near radius), united on voxel grids, healed, freed of
    // "BeadingNoGo" and subtracted from the tray into result. 0, or -1
    // without elements or when the grid union, the meshing or the
    // difference fails.
    int BuildHoleArea(CObjTriMesh& tray, CObjTriMesh& parts, float ratio, CObjTriMesh& result);
    // The straight-body variant of the hole area, the bodies united by mesh
    // Booleans; no command reaches it. 0, or -1 without elements or when the
    // difference fails.
    int BuildCylinderAreaByBooleans(CObjTriMesh& tray, CObjTriMesh& parts, CObjTriMesh& result);
    // body = closed truncated cone between two discs perpendicular to the
    // unit direction (pointing into the wall), near radius at the entry and
    // far radius at the exit, each end 0.1 beyond its crossing of the wall.
    // The wall's triangle tags become 0 and it gains a grid; `spare` is not
    // read. Returns 0 (rays that miss give the documented placements).
    int BuildBodyOnMesh(CObjTriMesh& wall, const float* point, const float* direction, float nearRadius,
                        float farRadius, float spare, CObjTriMesh& body);
    // body = peg of the radius from 0.1 inside the second mesh to 0.1 beyond
    // the first along the direction (fallback lengths where rays miss). Both
    // meshes gain a grid. Returns 0.
    int BuildStopBody(CObjTriMesh& first, CObjTriMesh& second, const float* point, const float* direction, float radius,
                      float fallback, CObjTriMesh& body);
    // One hole through the tray at the point: the channel body minus
    // "BeadingNoGo" subtracted, seam smoothed, self-intersections removed;
    // the sharp seam stays where the smoothing would leave an open,
    // non-manifold or misoriented edge or a crossing near the hole. 0, or -1
    // with the tray unchanged. `channel`, where given, receives the body cut.
    int CutHoles(CObjTriMesh& tray, const float* point, const float* direction, float nearRadius, float farRadius,
                 CObjTriMesh* channel = nullptr);
    // body = the stop standing on the first mesh where the ray from the
    // point along the unit direction meets it: that surface within radius of
    // the hit (edges refined to StopEdgeLength at most), lifted StopLift off
    // it along its smoothed normals (over a median gap to the second mesh
    // below StopThinGap: StopLift beyond the second mesh), grown along them
    // to BodyEndOverhang beyond the second mesh and closed by walls along the
    // normals, so that its edges stay square on steep surfaces; its top is at
    // least BodyEndOverhang - StopLift over its bottom and BodyEndOverhang
    // over the surface. False (body empty) when the ray
    // misses, the surface within radius is no disc or faces away from the
    // ray, or the normal ray from the hit misses the second mesh. Both meshes
    // gain a grid.
    bool BuildStopShell(CObjTriMesh& first, CObjTriMesh& second, const float* point, const float* direction,
                        float radius, CObjTriMesh& body);
    // result = the stop shell, or where none can be built the stop body
    // (fallback 10) minus the first mesh. 0 or -1.
    int CutHolePattern(CObjTriMesh& first, CObjTriMesh& second, const float* point, const float* direction,
                       float radius, CObjTriMesh& result);

    // ---- tags and markers ---------------------------------------------------------------

    // Each point of the cloud takes the tag of a mesh vertex within 0.001,
    // else 0.
    void CopyNearestTags(CObjTriMesh& mesh, CObjPtCloud& cloud);
    // A marker line from each point to point + normal (width 3, colour index
    // 5) and a marker point (size 6, colour index 6) in the active view;
    // nothing without a view.
    void ShowPointNormals(const CObjPtCloud& cloud);

    // ---- templates ----------------------------------------------------------------------

    const CObjTriMesh& GetSphereTemplate() const { return m_SphereTemplate; }
    const CObjTriMesh& GetConeTemplate() const { return m_ConeTemplate; }
    const CObjTriMesh& GetDiscTemplate() const { return m_DiscTemplate; }
    // Tests replace a template (an empty one makes its elements empty).
    void SetSphereTemplate(const CObjTriMesh& pattern) { m_SphereTemplate = pattern; }
    const CObjPtCloud& GetRayStartPoints() const { return m_RayStartPoints; }

    // The templates as the builder makes them when the package lacks them.
    // Sphere: closed, outward, radius 1 about the origin. Cone: 50 rings of
    // 100 points, ring i at z = 0.1 i of radius 1 - 0.01 i, closed at both
    // ends by a centre point and a fan. Disc: rings of radius 1, 0.75, 0.5
    // and 0.25 (100 points each, the rim first) and the centre, facing +z.
    static void MakeSphereTemplate(CObjTriMesh& sphere);
    static void MakeConeTemplate(CObjTriMesh& cone);
    static void MakeDiscTemplate(CObjTriMesh& disc);
    // Closes every border loop of the mesh by a fan about the loop's centroid
    // oriented with the loop's triangles. The number of loops closed.
    static int CloseBorderLoopsWithFans(CObjTriMesh& mesh);

private:
    // The mesh's triangle grid at the cell size (mm), built over a fresh
    // bounding box unless one of that size exists.
    static CORVAMeshGrid* EnsureGrid(CObjTriMesh& mesh, float cellSize);
    // The first triangle hit along the ray through the mesh's current grid
    // (hit point out), or -1.
    static int CastRay(const CObjTriMesh& mesh, const float* start, const float* direction, float* hit);
    // The ray of a point from its position along its normal (straight down
    // when it has none): the direction out, the hit triangle or -1.
    static int CastPointRay(const CObjTriMesh& mesh, const CORVAPt& point, float* direction, float* hit);
    // The rigid transform of an element placed at the hit of the point's
    // ray with the region: (0, 0, 0) to depth above the hit against the ray,
    // +z to the hit triangle's mean vertex normal. False on a miss.
    bool PlacementAtHit(CObjTriMesh& region, const CORVAPt& rayStart, float depth, float* R, float* t);
    // The near and far discs of a body (disc template scaled by the radii and
    // moved so that (0, 0, -1) becomes the direction at the point; the far
    // disc turned inside out).
    void MakeBodyDiscs(const float* point, const float* direction, float nearRadius, float farRadius,
                       CObjTriMesh& nearDisc, CObjTriMesh& farDisc);
    // Steps shared by channel and stop bodies: far disc appended, 18 rings
    // between the rims, 19 bands of quads, box and normals.
    static void JoinBodyDiscs(CObjTriMesh& body, const CObjTriMesh& farDisc);
    // Step 2g of the cone area: the solid becomes the collection, is united
    // with it where they cross (dropped when that fails) or is appended.
    void Collect(CObjTriMesh& collection, CObjTriMesh& solid);
    // body - "BeadingNoGo" by the tray core (unchanged when there is none or
    // the difference fails).
    void SubtractNoGo(CObjTriMesh& body);
    // The seam cloud of a Boolean result and the seam smoothing of the tray
    // core.
    void SmoothSeam(CObjTriMesh& result);

    CObjPtCloud m_RayStartPoints;
    CObjTriMesh m_SphereTemplate;
    CObjTriMesh m_ConeTemplate;
    CObjTriMesh m_DiscTemplate;
};
