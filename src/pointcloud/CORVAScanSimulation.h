#pragma once
// A simulated scanner looking at a mesh: from a focal point behind a
// width x height image window it casts one ray through every pixel onto the
// mesh, keeps the first hits that lie within the depth range and meet the
// surface steeply enough, and turns them into an ordered scan cloud.
//
// The scan cloud: one point per accepted ray at the hit; its normal is
// (c, 0, 0) with the confidence c = (2t - pi) / pi, t the angle between the
// ray and the surface normal (1 head-on, 0 grazing); colour
// CORVAPt::DefaultColour; tag = the pixel's column in the low 16 bits and
// its row in the high 16 bits. The cloud's raster size
// (CORVAObject::m_nScanGridSize) holds the x resolution in the low and the y
// resolution in the high 16 bits, its frame rotation has the rows u, v and
// d = u x v, its frame translation is the window centre, and its has-normals
// flag stays clear (the normals carry confidences, not directions).
//
// Lengths in millimetres, angles of the parameters in degrees. The owning
// tool sets the parameter fields directly, calls SetMeshes once and then
// SimulateScan for every pick. SimulateScan casts its rays on all processors;
// the object itself is used from one thread.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CORVABase.h"
#include "objects/CObjTriMesh.h"

class CObjPtCloud;
class CORVAMeshGrid;
class CORVAObject;

class CORVAScanSimulation : public CORVABase {
public:
    // The raster packs columns and rows into 16 bits each, and the pixel
    // steps divide by resolution - 1.
    static constexpr int MinResolution = 2;
    static constexpr int MaxResolution = 65535;
    static constexpr const char* ConfidenceTitle = "Display Confidence Values";

    // Shows one value per point of the objects (objects in list order, points
    // in vector order) under the title: the per-point colour display of the
    // inspection tools installs it.
    using ConfidenceDisplay = std::function<void(const std::vector<CORVAObject*>& objects, const std::string& title,
                                                 const std::vector<float>& values)>;
    // Returns the previous display; an empty function removes it.
    static ConfidenceDisplay SetConfidenceDisplay(ConfidenceDisplay display);

    CORVAScanSimulation();
    ~CORVAScanSimulation() override;
    CORVAScanSimulation(const CORVAScanSimulation&) = delete;
    CORVAScanSimulation& operator=(const CORVAScanSimulation&) = delete;

    // The scene becomes the union of the meshes (in list order; null entries
    // are passed over), with its bounding box, a triangle grid of cell size
    // the average edge length, the edge tables and the triangle and vertex
    // normals (no crease normals) made for the ray queries.
    void SetMeshes(const std::vector<CObjTriMesh*>& meshes);

    // Casts the rays of the window centred at P with image axes u (along a
    // row) and v (up a column), unit and orthogonal; the camera looks along
    // -d from the focal point P + f·d, f = (width / 2) / tan(frustum angle).
    // Appends the hits to `cloud` (given empty) column by column, rows top
    // to bottom. 0, or -1 with the cloud unchanged when the scene has no
    // triangles, a resolution lies outside [MinResolution, MaxResolution],
    // no ray is accepted or the pixel buffer cannot be had.
    int SimulateScan(const float* P, const float* u, const float* v, CObjPtCloud& cloud);

    // The surface normal at a ray hit on the triangle: `kind` is the hit's
    // location code (0 inside: the face normal; 1, 2, 3 on the first, second,
    // third edge: the normalised sum of the two faces' normals there, the
    // face's alone at a border edge; 4, 5, 6 at a corner: the corner's vertex
    // normal). Any other kind leaves `normal` unchanged. Needs SetMeshes.
    void GetHitNormal(int triangle, int kind, float* normal) const;

    // What SetMeshes and GetHitNormal do, on any scene: the intraoral scanner
    // prepares and reads its own model the same way. PrepareScene returns the
    // scene's grid, null without triangles.
    static CORVAMeshGrid* PrepareScene(CObjTriMesh& scene, const std::vector<CObjTriMesh*>& meshes);
    static void GetHitNormalOn(const CObjTriMesh& scene, int triangle, int kind, float* normal);

    // The confidences of the clouds: the x component of every point's
    // normal, clouds in list order and points in vector order (for clouds
    // that were not simulated, the x components of their ordinary normals).
    static std::vector<float> GatherConfidenceValues(const std::vector<CObjPtCloud*>& clouds);
    // Hands the gathered values, the clouds and the title "Display Confidence
    // Values" to the installed display and returns at once; without one the
    // log says so and nothing opens.
    void DisplayConfidenceValues(const std::vector<CObjPtCloud*>& clouds);

    // (width / 2) / tan(frustum angle), mm.
    float GetFocalDistance() const;
    // Rays of one simulation: x resolution x y resolution.
    int64_t GetNumRays() const { return static_cast<int64_t>(m_nXResolution) * m_nYResolution; }
    // The scene SetMeshes made.
    const CObjTriMesh& GetMesh() const { return m_Mesh; }

    float m_fWidth = 20.0f;         // mm
    float m_fHeight = 15.0f;        // mm
    int32_t m_nXResolution = 800;   // pixels per row (columns)
    int32_t m_nYResolution = 600;   // rows
    float m_fFrustumAngle = 2.0f;   // degrees, half opening across the width
    float m_fHitAngle = 100.0f;     // degrees, smallest accepted ray-normal angle
    float m_fMaxDepth = 20.0f;      // mm from the image plane

private:
    CObjTriMesh m_Mesh;
    // The mesh's grid made by SetMeshes (owned by the mesh); null without
    // triangles.
    CORVAMeshGrid* m_pGrid = nullptr;
};
