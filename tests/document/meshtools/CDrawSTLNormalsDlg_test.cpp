// The normals display tool: the triangles around a pick shown as normal
// lines; a larger neighbourhood adds triangles, a smaller one keeps them
// until the next pick.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "document/meshtools/CDrawSTLNormalsDlg.h"
#include "objects/CObjTriangCloud.h"
#include "support/ToolTestSupport.h"
#include "support/TriangCloudTestSupport.h"

namespace {

using orvena::test::ToolDocument;

// 10 x 10 unit squares in z = 0, two facets each.
std::vector<orvena::test::Facet> GridFacets()
{
    std::vector<orvena::test::Facet> facets;
    for (int j = 0; j < 10; ++j)
        for (int i = 0; i < 10; ++i) {
            const float x = static_cast<float>(i), y = static_cast<float>(j);
            facets.push_back({x, y, 0, x + 1, y, 0, x + 1, y + 1, 0});
            facets.push_back({x, y, 0, x + 1, y + 1, 0, x, y + 1, 0});
        }
    return facets;
}

TEST(NormalsDisplayTool, APickShowsTheNearbyNormalsAndALargerNeighbourhoodAddsTriangles)
{
    ToolDocument tools;
    auto* cloud = new CObjTriangCloud(0, true);
    orvena::test::FillSoup(*cloud, GridFacets());
    tools.doc.AddObject(nullptr, cloud, 0);

    auto* tool = new CDrawSTLNormalsDlg;
    tool->Create(CDrawSTLNormalsDlg::IDD);
    CToolWindow* w = tool->GetWindow();
    ASSERT_EQ(w->GetItemCount(CDrawSTLNormalsDlg::IDC_OBJECT), 1);
    EXPECT_EQ(w->GetItemData(CDrawSTLNormalsDlg::IDC_OBJECT, 0), cloud->GetId());
    EXPECT_EQ(tool->GetCloud(), cloud);
    EXPECT_EQ(tools.views.Main().GetInteractionMode(), 2);
    EXPECT_NE(cloud->GetCachedTriangleGrid(), nullptr);
    // 2.5 (dx dy + dy dz + dz dx) / n and sqrt(dx dy dz) / 20 (the flat box is 0.02 thick).
    const float dz = 0.02f;
    EXPECT_NEAR(tool->neighbourhood, 2.5f * (100.0f + 20.0f * dz) / 600.0f, 1e-4f);
    EXPECT_NEAR(tool->length, std::sqrt(100.0f * dz) / 20.0f, 1e-4f);

    const float hit[3] = {5.5f, 5.5f, 0.0f};
    tool->OnObjectPicked(cloud, 0, 0, hit, 0);
    EXPECT_TRUE(tool->picked);
    EXPECT_EQ(tool->GetNearby().GetNumTriangles(), 2) << "the two halves of the picked square";
    const auto& view = tools.views.Main();
    ASSERT_EQ(view.GetMarkerPoints().size(), 1u);
    ASSERT_EQ(view.GetMarkerLines().size(), 2u);

    w->SetItemText(CDrawSTLNormalsDlg::IDC_NEIGHBOURHOOD, "1.2");
    tool->OnCommand(CDrawSTLNormalsDlg::IDC_NEIGHBOURHOOD, NotifyKillFocus);
    const int larger = tool->GetNearby().GetNumTriangles();
    EXPECT_GT(larger, 2);
    EXPECT_EQ(view.GetMarkerLines().size(), static_cast<size_t>(larger));
    w->SetItemText(CDrawSTLNormalsDlg::IDC_NEIGHBOURHOOD, "0.1");
    tool->OnCommand(CDrawSTLNormalsDlg::IDC_NEIGHBOURHOOD, NotifyKillFocus);
    EXPECT_EQ(tool->GetNearby().GetNumTriangles(), larger) << "kept until the next pick";
    tool->OnObjectPicked(cloud, 0, 0, hit, 0);
    EXPECT_EQ(tool->GetNearby().GetNumTriangles(), 0);

    // The length edit: lines from each centre along its normal (+z here).
    w->SetItemText(CDrawSTLNormalsDlg::IDC_NEIGHBOURHOOD, "0.5");
    tool->OnCommand(CDrawSTLNormalsDlg::IDC_NEIGHBOURHOOD, NotifyKillFocus);
    w->SetItemText(CDrawSTLNormalsDlg::IDC_LENGTH, "2");
    tool->OnCommand(CDrawSTLNormalsDlg::IDC_LENGTH, NotifyKillFocus);
    ASSERT_EQ(view.GetMarkerLines().size(), 2u);
    const auto& line = view.GetMarkerLines()[0];
    EXPECT_NEAR(line.ends[5] - line.ends[2], 2.0f, 1e-5f);

    tool->OnCancel();
    EXPECT_TRUE(view.GetMarkerLines().empty());
    EXPECT_EQ(cloud->GetCachedTriangleGrid(), nullptr);
    EXPECT_EQ(tools.views.Current(), nullptr);
}

}   // namespace
