// The volumetric fallback of the core's mesh Booleans: the operation redone on
// sparse voxel grids (scan conversion, grid union or difference, dual
// marching cubes) and the result healed in the short mode.

#include <cstdio>
#include <exception>
#include <vector>

#include "mesh/repair/CCastMeshHealing.h"
#include "objects/CObjTriMesh.h"
#include "tray/core/CORVAKerbixCore.h"
#include "volume/booleans/CORVABoole.h"
#include "volume/grids/CORVAExtMCGrid.h"

namespace {

// Short healing: needles, caps and fold-overs, then holes up to 10 mm²; no
// self-intersection pass.
constexpr int HealNeedles = 1;
constexpr int HealFull = 0;
constexpr int HealPartLimit = 100;

// Output beyond 63 characters is cut off by snprintf, and the format must consume exactly one int.
std::string Formatted(const char* format, int value)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, value);
    return text;
}

int MeshAndHeal(CORVAExtMCGrid& grid, KerbixLogSwitch& log, CObjTriMesh& result)
{
    log.Restore();
    return CORVAKerbixCore::MeshGridAndHeal(grid, result);
}

}   // namespace

// Emptying first lets one grid serve several meshes in turn: UniteOnGrids reloads its second grid
// for each operand, and voxels of the previous one would otherwise join the next union.
void CORVAKerbixCore::ScanConvertOnGrid(CORVAExtMCGrid& grid, CObjTriMesh& mesh)
{
    EmptyGrid(grid);
    grid.ScanConvertObject(&mesh, VolumetricCellSize);
}

// Success means the meshing step returned 0; a result with no triangles is not rejected here, so
// SubtractOnGrids counts them itself.
int CORVAKerbixCore::MeshGridAndHeal(CORVAExtMCGrid& grid, CObjTriMesh& result)
{
    result.Clear();
    // Quad split on: each dual quad becomes four triangles around its centre.
    if (grid.MeshDualMarchingCubes(result, true) != 0)
        return Failure;
    result.ComputeBoundingBox();
    result.UpdateNormals();
    CCastMeshHealing healing;
    healing.HealMesh(result, HealNeedles, HealFull, HealPartLimit);
    return Success;
}

void CORVAKerbixCore::EmptyGrid(CORVAExtMCGrid& grid)
{
    // Reset sets the tolerance to 1 % of the cell and empties the voxels, the
    // hash heads, the normal cloud and the two work vectors.
    grid.Reset(VolumetricCellSize, 0, 0, 0, 0, 0, 0);
    grid.workList.clear();
}

// Tries the mesh Boolean first and redoes the operation on voxel grids when that fails or throws.
// Modes other than union and A minus B fail before either is tried.
int CORVAKerbixCore::BooleanWithFallback(CORVABoole& boole, int mode, CObjTriMesh& a, CObjTriMesh& b,
                                         CObjTriMesh& result)
{
    const bool unite = mode == CORVAIntersection::ModeUnion;
    if (!unite && mode != CORVAIntersection::ModeAMinusB)
        return Failure;
    int status = Failure;
    try {
        boole.m_nTries = BooleanAttempts;
        boole.m_nProgressStart = -1;
        status = unite ? boole.Unite(a, b, result) : boole.Subtract(a, b, result);
        // A difference with too few triangles counts as failed even though the Boolean reported
        // success, which sends it to the grids; a union is not tested this way.
        if (status == Success && !unite && result.GetNumTriangles() < MinDifferenceTriangles)
            status = Failure;
    } catch (...) {
        status = Failure;
    }
    if (status == Success) {
        result.ComputeBoundingBox();
        result.UpdateNormals();
        return Success;
    }
    // The grid routines can fail before they reach the meshing that clears the result, so
    // leftovers of the first attempt are dropped here.
    result.Clear();
    if (unite)
        return UniteOnGrids({&a, &b}, nullptr, result);
    return SubtractOnGrids(a, nullptr, b, result);
}

// The union accumulates in one grid: for {a, b, c} it starts as a, then takes in b, c and last
// finalMesh if given. An empty list or a null entry fails before anything is converted.
int CORVAKerbixCore::UniteOnGrids(const std::vector<CObjTriMesh*>& meshes, CObjTriMesh* finalMesh, CObjTriMesh& result)
{
    KerbixLogSwitch log(m_pMonitor);
    log.Line("\n*** Volumetric Fallback ***\n");
    try {
        if (meshes.empty())
            return Failure;
        for (const CObjTriMesh* mesh : meshes)
            if (!mesh)
                return Failure;
        CORVAExtMCGrid first;
        CORVAExtMCGrid second;
        ScanConvertOnGrid(first, *meshes.front());
        for (size_t i = 1; i < meshes.size(); ++i) {
            // A finalMesh also switches on these lines: three meshes log elements 1 and 2, then
            // the final union.
            if (finalMesh)
                log.Line(Formatted("Adding element %d\n", static_cast<int>(i)));
            ScanConvertOnGrid(second, *meshes[i]);
            if (first.UniteGrid(0, 0, 0, second) != 0)
                return Failure;
        }
        if (finalMesh) {
            log.Line("Final Union: ");
            ScanConvertOnGrid(second, *finalMesh);
            if (first.UniteGrid(0, 0, 0, second) != 0)
                return Failure;
        }
        return MeshAndHeal(first, log, result);
    } catch (...) {
        return Failure;
    }
}

// Cuts noGo (optional) and then the subtrahend out of the element's voxels, so the surface is
// meshed and healed only once.
int CORVAKerbixCore::SubtractOnGrids(CObjTriMesh& element, CObjTriMesh* noGo, CObjTriMesh& subtrahend,
                                     CObjTriMesh& result)
{
    KerbixLogSwitch log(m_pMonitor);
    log.Line("\n*** Volumetric Fallback ***\n");
    try {
        CORVAExtMCGrid first;
        CORVAExtMCGrid second;
        ScanConvertOnGrid(first, element);
        if (noGo) {
            // Scoped to this block so that its voxels are released before the subtrahend is
            // converted.
            CORVAExtMCGrid third;
            ScanConvertOnGrid(third, *noGo);
            if (first.SubtractGrid(0, 0, 0, third) != 0)
                return Failure;
        }
        ScanConvertOnGrid(second, subtrahend);
        if (first.SubtractGrid(0, 0, 0, second) != 0)
            return Failure;
        if (MeshAndHeal(first, log, result) != Success)
            return Failure;
        // The count is taken after healing. On this failure the result keeps its few triangles, so
        // callers must go by the return value.
        return result.GetNumTriangles() < MinDifferenceTriangles ? Failure : Success;
    } catch (...) {
        return Failure;
    }
}
