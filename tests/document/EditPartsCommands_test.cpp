// Split Clouds and Reverse Direction as the dispatcher runs them on the
// stored selection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "document/CommandIds.h"
#include "objects/CObjLine.h"
#include "objects/CObjPointCloud.h"
#include "platform/StandardDialogs.h"

namespace {

namespace cmd = orvena::document::cmd;
namespace dlg = orvena::platform::dlg;
using orvena::platform::DialogModel;

// The doc and services members come from DocumentFixture. The m_nKOD setting belongs to the
// application object instead, which outlives a single test, so SetUp saves it and TearDown puts it
// back.
class EditPartsDispatchTest : public orvena::test::DocumentFixture {
protected:
    void SetUp() override { m_kod = CORVAApp::GetCurrent()->m_Settings.m_nKOD; }
    void TearDown() override { CORVAApp::GetCurrent()->m_Settings.m_nKOD = m_kod; }

    void Run(int id, const std::vector<CORVAObject*>& selection)
    {
        doc.m_nCommandId = id;
        doc.m_nSelectionSlot = 1;
        doc.StoreSelection(selection);
        DispatchCommand(&doc);
    }

    int m_kod = 0;
};

TEST_F(EditPartsDispatchTest, SplitCloudsRunsWithItsDialogAndUndoes)
{
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 0;
    auto* cloud = new CObjPointCloud(0, 1);
    // Three 4 x 4 grids one apart (the average point distance), far from each other.
    for (float x0 : {0.0f, 50.0f, 100.0f})
        for (int j = 0; j < 4; ++j)
            for (int i = 0; i < 4; ++i)
                cloud->AddNewPoint(x0 + static_cast<float>(i), static_cast<float>(j), 0.0f);
    cloud->ComputeBoundingBox();
    cloud->SetName("Scan");
    doc.AddObject(nullptr, cloud, 0);
    // The answer is queued before Run because the command opens its dialog during the dispatch;
    // Done then tells whether the dialog came.
    services.ui.ExpectDialog(dlg::SingleParamTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Split Clouds");
        EXPECT_FALSE(m.GetBool(dlg::SingleParamKeepOldData));
        // The facing edges of neighbouring grids are 47 apart (x = 3 to x = 50), against a point
        // distance of 1.
        return true;   // factor 2 of the preset
    });
    Run(cmd::SplitClouds, {cloud});
    EXPECT_TRUE(services.ui.Done());
    // With the keep check off the parts take the place of the cloud, so the list holds 3 objects,
    // not 4.
    ASSERT_EQ(doc.GetObjects().GetCount(), 3);
    int k = 1;
    for (CORVAObject* part = doc.GetObjects().GetFirst(); part; part = part->GetNext(), ++k) {
        EXPECT_EQ(part->GetStatus(), "Part " + std::to_string(k));
        EXPECT_EQ(dynamic_cast<CObjPointCloud&>(*part).GetNumPoints(), 16);
    }
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), "Split Clouds");
    doc.m_Undo.Undo();
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    // The pointer is compared, so Undo has to bring back the same object and not an equal copy.
    EXPECT_EQ(doc.GetObjects().GetFirst(), cloud);
}

TEST_F(EditPartsDispatchTest, ReverseDirectionSwapsALinesEnds)
{
    CORVAApp::GetCurrent()->m_Settings.m_nKOD = 1;
    auto* line = new CObjLine(0);
    line->SetEndPoint(0.0f, 0.0f, 5.0f);
    doc.AddObject(nullptr, line, 0);
    services.ui.ExpectDialog(dlg::KeepOldDataTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Reverse Direction");
        EXPECT_TRUE(m.GetBool(dlg::KeepOldDataCheck));   // the preset follows the setting
        return true;
    });
    Run(cmd::ReverseDirection, {line});
    EXPECT_TRUE(services.ui.Done());
    // The source stays because the callback accepts the preset keep check; the reversed line is
    // appended behind it.
    ASSERT_EQ(doc.GetObjects().GetCount(), 2);
    auto* reversed = dynamic_cast<CObjLine*>(doc.GetObjects().GetLast());
    ASSERT_NE(reversed, nullptr);
    float x, y, z;
    reversed->GetStartPoint(x, y, z);
    // The source's end was set to z = 5, and after the swap the copy has to start there.
    EXPECT_EQ(z, 5.0f);
    EXPECT_EQ(reversed->GetStatus(), "Reversed");
}

}   // namespace
