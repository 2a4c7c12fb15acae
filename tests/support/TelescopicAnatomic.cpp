/*
 * Runs the construction steps of a telescopic crown in sequence and provides helpers to examine
 * the resulting meshes. RunAnatomicPath passes each step's output to the next through one
 * AnatomicPath, so the order is fixed; a non-zero code ends the run, with the step's name in
 * failedStep and earlier outputs still filled in. The helpers extract part of a joined crown,
 * reduce a mesh to comparable triangles, or measure along a ray.
 */
#include "support/TelescopicAnatomic.h"

#include <algorithm>

#include "objects/grids/CORVAMeshGrid.h"
#include "support/MeshShapes.h"

namespace orvena::test::telescopic {

AnatomicPath RunAnatomicPath(const AnatomicSettings& s, bool join)
{
    AnatomicPath path;
    CCastTelCrown& c = *path.construction;
    path.areas = MakeTelescopicAreas(s.stumpSpacing);
    if (path.areas.result != 0) {
        path.failedStep = "GenerateAreas";
        return path;
    }
    if (c.BuildInnerCrown(path.areas.preparation, path.areas.occlusalLine, path.areas.lateralLine, s.lateralSpacing,
                          s.transitionalSpacing, s.occlusalSpacing, s.additionalSpacing, path.innerCrown,
                          path.capDisplay) != 0) {
        path.failedStep = "BuildInnerCrown";
        return path;
    }
    if (c.BuildLimitLine(path.innerCrown, path.areas.marginLine, s.limitHeight, path.limitLine) != 0) {
        path.failedStep = "BuildLimitLine";
        return path;
    }
    if (c.BuildMinWallThickness(path.innerCrown, path.limitLine, s.generalThickness, s.marginThickness, path.thickness,
                                path.borderLine, path.minWall) != 0) {
        path.failedStep = "BuildMinWallThickness";
        return path;
    }
    path.library = Transformed(MolarCrown(s.molarDensity), s.molarScale, 0.0f, 0.0f, s.molarLift);
    // Stopping here still counts as success: the library crown is placed, but path.crown has not
    // been built.
    if (!join) {
        path.result = 0;
        return path;
    }
    if (c.BuildAnatomicCrown(path.innerCrown, path.library, path.borderLine, path.crown) != 0) {
        path.failedStep = "BuildAnatomicCrown";
        return path;
    }
    path.result = 0;
    return path;
}

CObjTriMesh CrownRegion(const CObjTriMesh& crown)
{
    CObjTriMesh region(crown);
    for (CORVAMeshTri& t : region.m_vTriangles) {
        bool library = false;
        // One corner tagged above 1 is enough, so triangles across the seam stay: corner tags 0,
        // 1, 2 keep the triangle, 0, 1, 1 drop it.
        for (int k = 0; k < 3; ++k)
            library = library || region.m_vPoints[static_cast<size_t>(t.Corner(k))].tag > 1;
        t.tag = library ? 0 : -1;
    }
    region.PurgeDeletedTriangles();
    region.UpdateNormals(false);
    region.ComputeBoundingBox();
    return region;
}

std::set<std::array<TriangleCorner, 3>> TriangleSet(const CObjTriMesh& mesh)
{
    std::set<std::array<TriangleCorner, 3>> set;
    for (const CORVAMeshTri& t : mesh.m_vTriangles) {
        std::array<TriangleCorner, 3> corners;
        for (int k = 0; k < 3; ++k) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(t.Corner(k))];
            corners[static_cast<size_t>(k)] = {p.x, p.y, p.z};
        }
        // Starting at the smallest corner makes the stored order irrelevant but preserves the
        // winding: BCA becomes ABC, while ACB stays different. Coincident triangles with equal
        // winding collapse into one entry.
        std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
        set.insert(corners);
    }
    return set;
}

void AddReductionSurfaces(CORVADoc& doc, const AnatomicPath& path)
{
    AddNamedCopy(doc, path.minWall, "MinWallThickness");
    AddNamedCopy(doc, path.innerCrown, "InnerCrown");
}

float RayDistance(CObjTriMesh& mesh, const float* start, const float* dir)
{
    mesh.ComputeBoundingBox();
    const CORVAMeshGrid* grid = mesh.GetMeshGrid(mesh.GetAverageEdgeLength());
    // Stays -1 when nothing is hit, which the return turns into a distance of -1.
    int triangle = -1;
    float hit[3];
    const float t = grid->IntersectRay(start, dir, triangle, hit, nullptr);
    return triangle < 0 ? -1.0f : t;
}

}   // namespace orvena::test::telescopic
