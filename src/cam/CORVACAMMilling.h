#pragma once
// Milling on meshes: a tool swept along a tool path through a voxel work
// volume (cell 0.1 mm), meshed by marching cubes into the tool volume and
// subtracted from the stock with the Boolean machinery of the base class.
// The tool is a closed mesh in one orientation, a mesh turned into the fixed
// orientations of an icosphere (paths carrying a tool axis per point), or a
// ball whose radius may change along the path (radius in µm in the tags).
//
// The sweep runs over twelve partial volumes in parallel (OpenMP, dynamic
// schedule, chunk 1), each thread writing only its own part; the parts are
// united into the work volume in the order 1..11, so the result does not
// depend on the thread count. Operations return 0 on success and -1 on
// failure; a failed call leaves the meshes it was given partly filled.

#include <cstdint>
#include <vector>

#include "cam/CORVACAMZNeedles.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "volume/booleans/CORVAIntersection.h"
#include "volume/grids/CORVAMCGrid.h"

class CORVAMCGrid;

class CORVACAMMilling : public CORVAIntersection {
public:
    static constexpr float Cell = 0.1f;
    static constexpr float PathMargin = 0.15f;
    static constexpr float ToolBoxMargin = 0.1f;
    // The tool boxes' minima are lowered by these odd amounts so that no
    // tool surface falls onto a grid node.
    static constexpr float ToolBoxShift[3] = {0.001179f, 0.001043f, 0.001071f};
    static constexpr int NumParts = 12;
    static constexpr float DensifyStep = 0.01f;
    static constexpr float RadiusSlot = 0.01f;
    static constexpr int MaxRadiusSlots = 100;
    // Offsets (mm) of the retried differences after the unshifted one.
    static constexpr float RetryShifts[6][3] = {
        {-0.0001893f, 0.000093f, 0.0001901f}, {-0.0001893f, 0.0001901f, 0.000093f},
        {0.000093f, -0.0001893f, 0.0001901f}, {0.000093f, 0.0001901f, -0.0001893f},
        {0.0001901f, -0.0001893f, 0.000093f}, {0.0001901f, 0.000093f, -0.0001893f},
    };

    CORVACAMMilling();
    ~CORVACAMMilling() override;
    CORVACAMMilling(const CORVACAMMilling&) = delete;
    CORVACAMMilling& operator=(const CORVACAMMilling&) = delete;

    // ---- commands: keep-old-data question or radius dialog, undo step, the
    // "Tool volume" and the milled stock added beside the stock ----
    void SimulateToolMeshCommand(CObjTriMesh* stock, CObjTriMesh* toolMesh, CObjPtCloud* path);
    void SimulateBallToolCommand(CObjTriMesh* stock, CObjPtCloud* path);

    // ---- algorithm calls ----
    // The closed tool mesh swept along the path (turned so that -direction
    // becomes +Z when a direction is given) and subtracted from the stock.
    int SimulateToolMesh(CObjTriMesh& stock, CObjTriMesh& toolMesh, const float* direction, const CObjPtCloud& path,
                         CObjTriMesh& result, CObjTriMesh& toolVolume);
    // Balls of the radii in the path tags (µm); 0 at once for an empty path.
    int SimulateBallTool(CObjTriMesh& stock, const CObjPtCloud& path, CObjTriMesh& result, CObjTriMesh& toolVolume);
    // The swept volume only: oriented tools of the tool mesh (kept between
    // calls while its point and triangle counts stay) or balls without one;
    // the path is densified first. 0 at once for an empty path.
    int ComputeToolVolume(CObjTriMesh* toolMesh, const CObjPtCloud& path, CObjTriMesh& toolVolume);
    // The swept volume with the tools already built, path as given.
    int ComputeOrientedToolVolume(const CObjPtCloud& path, CObjTriMesh& toolVolume);

    // ---- steps ----
    int ComputeWorkVolume(CObjTriMesh* stock, CObjTriMesh* result, CObjTriMesh& toolVolume, const float* direction);
    int AddPartialVolumes();
    int CalculateMeshTool(CObjTriMesh& toolMesh);
    int CalculateOrientedTools(CObjTriMesh& toolMesh);
    int CalculateBallTools();
    // Maps the path's radii (tags, µm) onto at most 100 slots of at least
    // 0.01 mm; the tags become indices into the radius list.
    void DiscretizeRadii();
    // The path member becomes the path with points every 0.01 mm, normals
    // and tags interpolated on the input segment holding each new point.
    int DensifyPath(const CObjPtCloud& path);
    int SubtractToolVolume(CObjTriMesh& stock, CObjTriMesh& toolVolume, CObjTriMesh& result);
    int Difference(CObjTriMesh& stock, CObjTriMesh& tool, CObjTriMesh& result);
    int ClassifyToolParts();

    // The parameter (0..1) on the segment a-b of the foot of p, given the
    // foot parameters and squared distances on the segments before and
    // after the nearest input point (g < 0 or absent when there is none):
    // the segment whose unclamped foot lies in [0, 1] and is nearer, the
    // earlier on ties; with neither inside, the nearer clamped one.
    // Returns 0 for the earlier segment, 1 for the later.
    static int ChooseSegment(bool hasBefore, float gBefore, float d2Before, bool hasAfter, float gAfter, float d2After);

    // ---- debugging aids ----
    void AddPartsToDocument();
    void LogVoxelStatistics(CORVAMCGrid& grid, CObjTriMesh& mesh);
    void StampToolRasters();
    void InitToolOrientations();

    // ---- state ----
    // Threads of the parallel loops; 0 = as many as the machine has processors.
    int32_t m_nThreads = 0;
    CORVACAMZNeedles m_WorkRaster;
    CORVACAMZNeedles m_ToolRaster;
    CObjPtCloud m_Path;
    CORVAMCGrid m_WorkVolume;
    std::vector<CORVAMCGrid> m_vToolGrids;
    std::vector<float> m_vRadii;
    CObjPtCloud m_Orientations;
    const CObjTriMesh* m_pLastToolMesh = nullptr;
    int32_t m_nLastToolPoints = 0;
    int32_t m_nLastToolTriangles = 0;

private:
    int Threads() const;
    // Scans each object into its tool grid (given its box first) in parallel
    // with the monitor's output off, logging "Calculating %d tools".
    int ScanConvertTools(const std::vector<CORVAObject*>& objects, const float boxMin[3], const float boxMax[3]);
    // The one mesh tool serves every path point: the radius tags of the
    // path would name tool grids that do not exist.
    void UseSingleTool();
    // Path tags: the index of the nearest orientation for points with a unit
    // tool axis, else 0.
    void TagOrientations();
    // The work volume over the path box and the tool grids' reach; -1 for a
    // box that is not finite or counts beyond the grid's index range.
    int SetUpWorkVolume();
    // Adds the tool volume and the milled stock beside the stock and takes
    // the stock out into the undo step unless the old data is kept.
    void AddResults(CObjTriMesh& stock, CObjTriMesh* result, CObjTriMesh* toolVolume, bool keepOld);
};
