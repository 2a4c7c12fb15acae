#pragma once
// Remeshing and Booleans of closed triangle meshes through the sparse voxel
// grid: a mesh is scan-converted into a CORVAExtMCGrid and meshed back by dual
// (or classic) marching cubes; two meshes are scan-converted on one lattice,
// united or subtracted voxel by voxel and meshed back. This layer checks the
// inputs, chooses the cell size, runs the grid steps in order, times them and
// reports; the grid does the work.
//
// Operations return 0 on success and -1 on failure and only log; the
// commands show message boxes with the object's display name.
//
// User-interface thread only (the grid steps run their own parallel loops).

#include <cstdint>
#include <functional>
#include <vector>

#include "core/CORVABase.h"

class CORVAObject;
class CObjTriMesh;
class CORVAMeshTri;
class CORVAPt;

class CORVADualContour : public CORVABase {
public:
    // Grid Boolean types: the grids know a union and A minus B only.
    static constexpr int32_t BooleanUnion = 1;
    static constexpr int32_t BooleanDifference = 3;

    // Command "Remeshing": asks for the resolution (mm), then remeshes every
    // selected mesh by dual marching cubes; each result replaces its mesh
    // unless "Keep old data" is checked. A mesh that fails (open, or the
    // meshing failed) gets its own message and the next one is still done.
    void OnRemeshing(const std::vector<CORVAObject*>& selection);
    // The same with classic marching cubes and a clean-up of needles and caps.
    void OnRemeshingMC(const std::vector<CORVAObject*>& selection);
    // The grid Boolean of A and B (type 1 union along the active view's
    // direction, 3 difference) after the keep-old-data question; the result
    // is added with A as source, A and B leave unless kept.
    void OnGridBoolean(CObjTriMesh& a, CObjTriMesh& b, int32_t type);

    // Remeshes a closed mesh at the cell size (mm) into the empty result.
    int32_t RemeshClosedMesh(CObjTriMesh& mesh, float cellSize, CObjTriMesh& result);
    int32_t RemeshClosedMeshMC(CObjTriMesh& mesh, float cellSize, CObjTriMesh& result);
    // The same classic marching cubes without the clean-up of needles and
    // caps, for a caller that smooths the result: its degenerate triangles
    // go with the smoothing.
    int32_t RemeshClosedMeshMCForSmoothing(CObjTriMesh& mesh, float cellSize, CObjTriMesh& result);
    // Union (type 1) or difference A - B (type 3) of two closed meshes on a
    // grid of the cell size (mm); a negative cell size is chosen from the
    // meshes (GridBooleanCellSize). A union with a direction (three floats)
    // unites along it; null unites plainly. The result must be empty.
    int32_t BooleanOnGrid(CObjTriMesh& a, CObjTriMesh& b, const float* direction, CObjTriMesh& result, int32_t type,
                          float cellSize);

    // Difference A - B (type 3 only) of two closed meshes on the alternative
    // grid: A scan-converted at the cell size (mm; negative: chosen from the
    // meshes to 0.01 mm), B over its box snapped outward onto A's lattice
    // (B's cached box is recomputed afterwards). The result must be empty.
    int32_t BooleanOnAltGrid(CObjTriMesh& a, CObjTriMesh& b, CObjTriMesh& result, int32_t type, float cellSize);
    // With the document's meshes "tmpMesh2" and "Pattern": their difference on
    // the alternative grid as "DiffAlt" and on the current grid (united along
    // +z) as "DiffNeu". Nothing without both.
    void TestGridDifference();

    // Opens the wax-layer modelling tool on a closed mesh of at least three
    // triangles; other meshes get a message and no tool.
    void OpenModellingTool(CObjTriMesh& mesh);

    // The resolution the remeshing commands propose: half the first selected
    // mesh's average edge length to the nearest 0.01 mm (halves away from
    // zero); 0.01 when no mesh is selected.
    static float DefaultResolution(const std::vector<CORVAObject*>& selection);
    // A quarter of the sum of the two average edge lengths to the nearest
    // 0.001 mm (halves away from zero).
    static float GridBooleanCellSize(CObjTriMesh& a, CObjTriMesh& b);
    // True when the mesh has no vertex on an open edge. A mesh whose corners
    // leave its point list is not closed: it is refused, not scan-converted.
    static bool IsClosedMesh(CObjTriMesh& mesh);

    // Slot "Modelling tool": the program's opener of the wax-layer modelling
    // tool on a mesh (see core/Hooks.h). Returns the previous opener.
    using ModellingToolOpener = std::function<void(CObjTriMesh& mesh)>;
    static ModellingToolOpener SetModellingToolOpener(ModellingToolOpener opener);

    // Sparse grid of cells addressed by 16-bit indices, hashed into
    // 64 x 64 x 64 buckets: the ray grids of the dual contouring record a
    // ray's first crossing in each cell, the cube grid the corner states.
    class CORVADCGrid : public CORVABase {
    public:
        // Corner states (flag bits 0-3), vertex count (bits 4-7), processed (bit 8).
        static constexpr int16_t StateMask = 0x000F;
        static constexpr int16_t StateInside = 1;
        static constexpr int16_t StateOutside = 2;
        static constexpr int16_t ProcessedBit = 0x0100;

        struct Voxel {
            uint16_t x = 0, y = 0, z = 0;
            int32_t next = -1;
            int16_t flags = 0;
            // Ray grids: the crossing's index in the crossing cloud; cube
            // grid: the cube's first dual vertex.
            int32_t index = 0;
        };

        CORVADCGrid();
        ~CORVADCGrid() override;

        // Null (added false) outside the index box.
        Voxel* FindOrAddVoxel(int32_t x, int32_t y, int32_t z, bool& added);
        Voxel* FindVoxel(int32_t x, int32_t y, int32_t z);
        // Empties the grid over a new index box.
        void Reset(float cell, const float min[3], const int32_t counts[3]);
        // Chains the records as they stand in `voxels` (distinct cells inside
        // the box, their links ignored): buckets and chains as adding them one
        // by one in that order would have left them.
        void AdoptRecords();
        // Debugging aids: the cube as marker lines, a decided state as a
        // green (inside) or red (outside) marker point.
        void DrawVoxelCube(int32_t x, int32_t y, int32_t z);
        void DrawVoxelState(const Voxel& voxel);

        float cellSize = 1.0f;
        float tolerance = 0.01f;
        float origin[3] = {0.0f, 0.0f, 0.0f};
        int32_t nx = 0, ny = 0, nz = 0;
        std::vector<Voxel> voxels;
        std::vector<int32_t> hashHeads;
        // Buckets per axis: 64, doubled (up to 256) whenever the records
        // outgrow twice the buckets, so that chains stay short on large grids.
        int32_t hashDim = 64;

    private:
        int32_t Bucket(int32_t x, int32_t y, int32_t z) const;
        void GrowHash();
        void Relink();
    };

    // Remeshes a closed mesh by dual contouring on ray grids of the cell
    // size (mm): one vertex per cube with a side change, fitted to the
    // tangent planes of its crossings, one quad per crossed grid edge. 0, or
    // -1 (result left empty) for a cell size that is not positive or an
    // index box wider than 65535 cells.
    int32_t RemeshDualContouring(CObjTriMesh& mesh, float cellSize, CObjTriMesh& result);
    // The dual vertices of a cube with all eight corner states decided (1
    // inside, 2 outside): one per group of the edge-group table row of the
    // inside corners, its edge mask in the tag, its position at half a cell
    // on each axis. Returns their number (0 to 4); vertices holds room for 4.
    static int32_t CubeVerticesByTable(const int16_t states[8], float cellSize, CORVAPt* vertices);
    // The two triangles of the quad (f, c, d, e) of those points: split along
    // f-d when that gives the larger smallest angle, else along c-e.
    static void SplitDualQuad(const CORVAPt* points, const int32_t quad[4], CORVAMeshTri triangles[2]);

private:
    using MeshAlgorithm = int32_t (CORVADualContour::*)(CObjTriMesh&, float, CObjTriMesh&);
    void RunRemeshingCommand(const std::vector<CORVAObject*>& selection, const char* caption, const char* resultStatus,
                             MeshAlgorithm remesh);
};
