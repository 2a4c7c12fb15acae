#pragma once
// The crown module's shared toolkit: crown shapes, their files, meshes and
// border clouds, rebuilding shapes from edited meshes, and offsetting shape
// meshes.
//
// Shape cloud: a CObjPtCloud of M meridians and P rings, stored ring by ring
// (ring r, meridian m is point r·M + m); its raster word is M + P·65536. Ring
// 0 is the apex of a stump or pontic (all its points coincide); the last ring
// is the open margin of a stump, a second apex on a pontic, and a connector
// (a tube) is open at both ends.
//
// Shape mesh: made from a shape cloud; every vertex is tagged ring·65536 +
// meridian and the mesh keeps the shape's raster word. Vertex numbering:
//   stump      0 = apex, ring r = 1..P-1 at 1 + (r-1)·M + m;    (P-1)·M + 1
//   pontic     0 = top apex, rings 1..P-2 as above, then the
//              bottom apex as vertex (P-2)·M + 1;               (P-2)·M + 2
//   connector  every grid point unchanged, r·M + m;             P·M
// A stump or pontic mesh is "closed" when its vertex count differs from
// (P-1)·M + 1.
//
// Border cloud ("ShapeBorder", hidden, named like its mesh): for a stump the
// apex followed by the M vertices of the last ring, raster word 0; for a
// pontic the top apex tagged M and the bottom apex, raster word 1.
//
// Created on the stack for one operation; owns nothing. Results are 0 on
// success and -1 on failure unless said otherwise. Diagnostics go to the
// monitor log only.

#include <string>
#include <utility>
#include <vector>

#include "core/CORVABase.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAObject;
class CORVAPt;

// Element types of bridge elements.
enum {
    TOVAKSHAPETYPE_PONTIC = 1,
    TOVAKSHAPETYPE_CONNECTOR = 2,
    TOVAKSHAPETYPE_CEMENT = 3,
    TOVAKSHAPETYPE_COPING = 4,
};

class CTovak_Tools : public CORVABase {
public:
    CTovak_Tools();
    ~CTovak_Tools() override;

    // ==== shape model and files (CTovak_Tools.cpp, CTovak_ToolsFiles.cpp) ====

    // ---- raster word ------------------------------------------------------------
    // Meridian count M (low 16 bits) and ring count P (high 16 bits) of a
    // cloud's or mesh's raster word.
    static int GetMeridianCount(const CORVAObject& shape);
    static int GetRingCount(const CORVAObject& shape);
    // M + P·65536; the caller keeps both within 0..65535.
    static void SetShapeRaster(CORVAObject& shape, int meridians, int rings);

    // ---- files --------------------------------------------------------------------
    // ".asc": a header line "M P", then one "x y z" line per point in grid
    // order. Points are appended to the cloud (callers pass an empty one);
    // the raster word is set. A count that does not match the header is
    // corrected (P = N / M); a header without a positive M, an M or P beyond
    // the raster word, or no point is a corrupt file. A point line with fewer
    // than three numbers still adds a point; missing coordinates are 0.
    int ReadAscShape(const std::string& path, CObjPtCloud& cloud);
    // ".sb": little-endian; M and P at bytes 8 and 12, the points (three
    // 32-bit floats each) from byte 20. A file shorter than its header
    // announces is corrupt and adds no point.
    int ReadSbShape(const std::string& path, CObjPtCloud& cloud);
    // Creates or truncates the file; -1 when it cannot be opened or written.
    int WriteAscShape(const std::string& path, const CObjPtCloud& cloud);
    // The open dialog for shape files: file names without folder, sorted
    // case-sensitively, and their folder (stored as the new "DataPath").
    // Returns the number of names, -1 when cancelled.
    int SelectShapeFiles(std::vector<std::string>& names, std::string& folder);
    // Every chosen ".asc" file as a cloud named by its base name, status
    // "Imported"; other files are skipped, failing ones silently.
    void ImportShapes();
    // An open dialog for one existing ".log" file; the path is emptied first.
    // Returns 0 after OK, -1 when cancelled.
    int SelectLogFile(const std::string& title, std::string& path);

    // ---- shape kind -----------------------------------------------------------------
    // The last ring collapsed to one spot (within a tenth of the average point
    // distance): a pontic.
    bool IsPonticShape(CObjPtCloud& cloud);
    // 1 for a closed (pontic) shape mesh, 0 for a stump mesh.
    int IsClosedShapeMesh(const CObjTriMesh& mesh);

    // ---- grid accessors -----------------------------------------------------------------
    // The meridian m of the cloud accessors is not reduced modulo M; -1 when M
    // or P is 0 or the cloud is empty.
    int GetCloudMeridian(const CObjPtCloud& shape, int meridian, CObjPtCloud& target);
    int SetCloudMeridian(CObjPtCloud& shape, int meridian, const CObjPtCloud& source);
    int GetCloudRing(const CObjPtCloud& shape, int ring, CObjPtCloud& target);
    int SetCloudRing(CObjPtCloud& shape, int ring, const CObjPtCloud& source);
    // The mesh vertex at (ring, meridian modulo M); -1 (none) for an empty
    // mesh, a negative place or a ring at or beyond P.
    int GetMeshVertexIndex(const CObjTriMesh& mesh, int ring, int meridian, int closed);
    CORVAPt* GetMeshVertex(CObjTriMesh& mesh, int ring, int meridian, int closed);
    // P points (copies, or vertex pointers) from the apex to the margin or the
    // bottom apex; -1 for an empty mesh.
    int GetMeshMeridian(const CObjTriMesh& mesh, int meridian, CObjPtCloud& target, int closed);
    int GetMeshMeridianVertices(CObjTriMesh& mesh, int meridian, std::vector<CORVAPt*>& vertices, int closed);
    // One point per (ring, meridian) place, bilinear between the four grid
    // vertices around it; the normal slots hold (meridian, ring, +1) for a
    // grid vertex (places within 0.001 of one, or on the last ring) and
    // (meridian, ring, -1) for an interpolated place. Always 0.
    int InterpolateMeshGridPoints(CObjTriMesh& mesh, const std::vector<std::pair<float, float>>& places,
                                  CObjPtCloud& target);
    bool IsFirstPointHigher(const CObjPtCloud& cloud);

    // ==== meshing (CTovak_ToolsMesh.cpp) =======================================
    // The shape cloud's points are tagged ring·65536 + meridian first. Shapes
    // too small for their pattern (M < 3, P < 2 for a stump or connector,
    // P < 3 for a pontic, or N ≠ M·P) are refused with -1 and touch nothing.
    int MeshStump(CObjPtCloud& shape, CObjTriMesh& mesh, CObjPtCloud& border);
    int MeshPontic(CObjPtCloud& shape, CObjTriMesh& mesh, CObjPtCloud& border);
    // Empties the mesh first; no border cloud.
    int MeshConnector(CObjPtCloud& shape, CObjTriMesh& mesh);
    // Stump or pontic by IsPonticShape.
    int MeshShape(CObjPtCloud& shape, CObjTriMesh& mesh, CObjPtCloud& border);
    // The border cloud of an existing stump or pontic mesh.
    void GetStumpBorder(const CObjTriMesh& mesh, CObjPtCloud& border);
    void GetPonticBorder(const CObjTriMesh& mesh, CObjPtCloud& border);
    // 33358 "Mesh Shape": a mesh ("Meshed", kept beside its shape) and a
    // hidden border cloud ("ShapeBorder", replacing the shape unless "Keep
    // old data") per selected shape cloud.
    void MeshShapes(const std::vector<CORVAObject*>& selection);

    // ==== rebuilding (CTovak_ToolsRebuild.cpp) ====================================
    // A shape cloud from a (possibly edited) shape mesh and its border cloud:
    // raster word 0 rebuilds a stump, 1 a pontic. Every meridian is resampled
    // to n = int(L / spacing) points, L the longest meridian; a spacing of 0
    // or less, or n < 2, fails. The output is not emptied on failure.
    int BuildShapeFromMesh(CObjTriMesh& mesh, const CObjPtCloud& border, CObjPtCloud& output, float spacing);
    int BuildStumpShape(CObjTriMesh& mesh, const CObjPtCloud& border, CObjPtCloud& output, float spacing);
    int BuildPonticShape(CObjTriMesh& mesh, const CObjPtCloud& border, CObjPtCloud& output, float spacing);
    // The axis search: tilts of 0 to 20 degrees, 100 turns each.
    int FindStumpAxis(CObjTriMesh& mesh, float* apex, float* axis);
    // The smallest distance of the surface samples (at least 0.3 from the top
    // point) to the line through the top point; -1 when the direction is
    // blocked or nothing rates it.
    float RateAxisDirection(CObjTriMesh& mesh, const CObjPtCloud& candidates, const float* direction, float* top,
                            const CObjPtCloud& samples);
    // Appends the meridian from the apex to the margin point, in the plane
    // through the apex with the given normal.
    int GetStumpMeridian(CObjTriMesh& mesh, const float* apex, const float* normal, const float* margin,
                         std::vector<CObjPtCloud*>& meridians);
    // The mesh is in the working frame (axis along +z through the origin).
    int GetPonticMeridians(CObjTriMesh& mesh, int meridianCount, std::vector<CObjPtCloud*>& meridians);
    int FindPonticPoles(CObjTriMesh& mesh, float* top, float* bottom);
    // Resamples and assembles; deletes the meridian clouds.
    int ResampleToShape(std::vector<CObjPtCloud*>& meridians, float spacing, CObjPtCloud& output);
    int AssembleShape(const std::vector<CObjPtCloud*>& meridians, CObjPtCloud& output);
    // The longest open polyline length, -1 for an empty list.
    float GetMaxPolylineLength(const std::vector<CObjPtCloud*>& clouds);
    // Each cloud replaced by its resampling to `count` points; always 0.
    int ResampleMeridians(std::vector<CObjPtCloud*>& clouds, int count);
    int GetHalfSectionMeridian(CObjTriMesh& mesh, const float* apex, const float* normal, const float* margin,
                               std::vector<CObjPtCloud*>& meridians);
    // The crossing of the line through a and b with the mesh nearest to a.
    int FindNearestLineHit(CObjTriMesh& mesh, const float* a, const float* b, float* hit);
    // "Build Shapes": mesh i is rebuilt with border cloud i.
    void BuildShapes(const std::vector<CORVAObject*>& meshes, const std::vector<CORVAObject*>& borders);

    // ==== offsetting and front direction (CTovak_ToolsOffset.cpp) ===============
    // Bodies by the smoothing and offsetting module's owner.

    // Fills the empty output with the offset surface of the shape mesh by
    // one signed distance per vertex (mm); with a reference (whose grid the
    // caller built) the offset is clipped, its margin left open and pulled
    // onto the reference. 0, or -1 on failure.
    int OffsetShapeMesh(CObjTriMesh& mesh, CObjTriMesh& output, std::vector<float>& offsets, CObjTriMesh* reference);
    // Vertices just behind the reference (within 0.2) moved onto it; 0.
    int PullOntoReference(CObjTriMesh& mesh, CObjTriMesh& reference);
    // 33457 "Calculate Front Direction".
    void CalculateFrontDirection(const std::vector<CORVAObject*>& selection);
    // The section through the mesh's centre shown in the active view; the
    // direction is set to (0, 0, 1). 0.
    int ShowFrontSection(CObjTriMesh& mesh, const float* normal, float* direction);

    // ==== end of the offsetting section ==========================================

private:
    // Both meshers' common steps: grid tags, strips, finishing the mesh.
    void TagShapeGrid(CObjPtCloud& shape);
    void AddStrip(CObjTriMesh& mesh, int cur, int next, int meridians, bool connector);
    void FinishShapeMesh(CObjTriMesh& mesh, const CObjPtCloud& shape);
    // Steps 4 to 6 of both readers: the checks on M, P and N.
    int FinishShapeRead(CObjPtCloud& cloud, long long meridians, long long rings);
};
