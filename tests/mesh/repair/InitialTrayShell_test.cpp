// The two joins the initial tray is built from, on the synthetic jaw: the
// model is cut along the drawn contour, the short edges the cut leaves at the
// border are collapsed, and the covered surface is closed with its offset
// copy into one shell.

#include <gtest/gtest.h>

#include "mesh/meshing/CORVAClipMesh.h"
#include "mesh/repair/CORVAStitchMeshes.h"
#include "mesh/resolution/CORVACollapseEdge.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/MeshObjectUtils.h"
#include "support/MeshShapes.h"
#include "support/SyntheticJaw.h"
#include "support/TestSupport.h"

namespace {

using orvena::test::CheckMesh;
using orvena::test::MeshCheck;
using orvena::test::SignedVolume;

TEST(InitialTrayShell, TheRidgeCutFromTheJawAndItsOffsetCopyCloseIntoOneShell)
{
    for (const int triangles : {20000, 80000}) {
        SCOPED_TRACE(triangles);
        CObjTriMesh jaw = orvena::test::MakeSyntheticJaw(triangles);
        const CObjPtCloud contour = orvena::test::MakeJawContour(800);
        CORVAClipMesh clip;
        CObjTriMesh inner, outer;
        CObjPtCloud projected;
        ASSERT_EQ(clip.ClipMeshWithCurve(jaw, contour, true, inner, outer, projected, -1, -1,
                                         5.0f * jaw.GetAverageEdgeLength()),
                  0);

        // The cut leaves short edges and slivers along the border.
        CORVACollapseEdge collapser;
        CObjTriMesh surface;
        ASSERT_EQ(collapser.CollapseShortEdges(inner, surface, 0.3f * jaw.GetAverageEdgeLength(), 1, -1), 0);
        const MeshCheck cleaned = CheckMesh(surface);
        ASSERT_TRUE(cleaned.indicesInRange && cleaned.edgeManifold && cleaned.vertexManifold && cleaned.oriented)
            << cleaned.Describe();
        ASSERT_LT(cleaned.boundaryEdges, CheckMesh(inner).boundaryEdges);

        // As the tray core joins them: the surface first (it enters inverted),
        // its copy 1 mm out along the normals second and as the output.
        surface.UpdateNormals();
        CObjTriMesh skin = orvena::test::MakeOffsetCopy(surface, 1.0f);
        CORVAStitchMeshes stitcher;
        ASSERT_EQ(stitcher.Stitch(surface, skin, skin, 0, 0.0f, CORVAStitchMeshes::TypeStraight), 0);
        const MeshCheck shell = CheckMesh(skin);
        EXPECT_TRUE(shell.indicesInRange && shell.noDegenerate && shell.closed && shell.edgeManifold &&
                    shell.vertexManifold && shell.oriented)
            << shell.Describe();
        // A 1 mm thick shell over the covered surface.
        const double area = orvena::objects::ComputeSurfaceArea(surface);
        EXPECT_GT(SignedVolume(skin), 0.8 * area);
        EXPECT_LT(SignedVolume(skin), 1.3 * area);
        // Both borders listed, the offset's below the surface's vertices.
        ASSERT_FALSE(stitcher.FirstBorderIndices.empty());
        ASSERT_FALSE(stitcher.SecondBorderIndices.empty());
        const int nSkin = surface.GetNumPoints();
        for (int32_t v : stitcher.SecondBorderIndices)
            EXPECT_LT(v, nSkin);
        for (int32_t v : stitcher.FirstBorderIndices)
            EXPECT_GE(v, nSkin);
    }
}

}   // namespace
