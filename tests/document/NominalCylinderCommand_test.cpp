// The nominal cylinder command through the dispatcher: with one cylinder in
// the document the second stage runs at once and opens the tool on the
// selected cloud, and OK fits the cylinder with the detection's own fit.

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "fitting/CFitDetectCylNominalDlg.h"
#include "objects/CObjCylinder.h"
#include "objects/CObjPointCloud.h"
#include "objects/document/CORVADoc.h"
#include "support/ToolTestSupport.h"

namespace {

TEST(NominalCylinderCommand, OpensTheToolOnTheCloudAndFitsEachNominal)
{
    orvena::test::ToolDocument tools;
    // A noisy cylinder of radius 2 mm about the z axis, 2 to 8 mm high.
    auto* cloud = new CObjPointCloud(0, 1);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> angle(0.0f, 6.2831853f), height(2.0f, 8.0f), noise(-0.002f, 0.002f);
    for (int i = 0; i < 600; ++i) {
        const float a = angle(rng), r = 2.0f + noise(rng);
        cloud->AddNewPoint(r * std::cos(a), r * std::sin(a), height(rng));
    }
    cloud->ComputeBoundingBox();
    tools.doc.AddObject(nullptr, cloud, 0);
    // The nominal: a little off in radius and position.
    auto* nominal = new CObjCylinder(0);
    nominal->SetBaseCenter(0.05f, 0.0f, 0.0f);
    nominal->SetTopCenter(0.05f, 0.0f, 10.0f);
    nominal->SetRadius(2.1f);
    tools.doc.AddObject(nullptr, nominal, 0);

    tools.doc.m_Selection1 = {cloud};
    tools.doc.m_nCommandId = orvena::document::cmd::NominalCylinder;
    tools.doc.m_nSelectionSlot = 1;
    CORVADispatcher::Dispatch(tools.doc);
    auto* tool = dynamic_cast<CFitDetectCylNominalDlg*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetObjectList(), std::vector<CORVAObject*>{cloud});

    tool->GetWindow()->SetSliderPos(CFitDetectCylNominalDlg::IDC_SLIDER, 100);
    tool->OnCommand(CFitDetectCylNominalDlg::IDC_SLIDER, NotifyScroll);
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);
    std::vector<CObjCylinder*> fitted;
    for (CORVAObject* o = tools.doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o != nominal && o->GetKind() == kindCylinder)
            fitted.push_back(static_cast<CObjCylinder*>(o));
    ASSERT_EQ(fitted.size(), 1u);
    EXPECT_EQ(fitted[0]->GetStatus(), "Detected cylinder 1");
    EXPECT_NEAR(fitted[0]->GetRadius(), 2.0f, 0.01f);
    float base[3], top[3];
    fitted[0]->GetBaseCenter(base[0], base[1], base[2]);
    fitted[0]->GetTopCenter(top[0], top[1], top[2]);
    const float axis[3] = {top[0] - base[0], top[1] - base[1], top[2] - base[2]};
    const float length = std::sqrt(axis[0] * axis[0] + axis[1] * axis[1] + axis[2] * axis[2]);
    ASSERT_GT(length, 0.0f);
    EXPECT_GT(std::fabs(axis[2]) / length, std::cos(0.5f * 3.14159265f / 180.0f));
    EXPECT_NEAR(base[0], 0.0f, 0.01f);
    EXPECT_NEAR(base[1], 0.0f, 0.01f);
}

}   // namespace
