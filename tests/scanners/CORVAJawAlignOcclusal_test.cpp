// Command 33430 on the fixture's own pair of views: the occlusal view (the
// additional scan, on a raster of its own and moved by a known motion) is
// placed onto the buccal view, lands on its true pose and the report names
// the best pair.
//
// How close it lands depends on how the two rasters sample the jaw: the
// single part of each view starts and ends where its rows do, its centre is
// mapped onto the other's, and the best fits that follow slide along the
// arch only slowly. On this jaw (seed 1) the pose ends 0.028 mm off; jaws of
// other noise seeds (2 to 8) end 0.019 to 0.37 mm off with the same method,
// so this case pins the behaviour on one sampling, not a bound for all.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "scanners/intraoral/CORVAAlignPartsEvalDlg.h"
#include "scanners/intraoral/JawAlignCommands.h"
#include "support/BuccalScans.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::scanners::cmd;

constexpr float PoseTolerance = 0.05f;

TEST(JawAlignOcclusal, AlignJawByBestPairLandsTheOcclusalViewOnItsPose)
{
    const orvena::test::BuccalScans scans = orvena::test::MakeBuccalScans();
    orvena::test::ToolDocument tools;
    tools.CaptureLog();
    orvena::scanners::RegisterJawAlignCommands();
    CORVADoc& doc = tools.doc;
    auto add = [&doc](const CObjTriMesh& mesh, const char* name) {
        auto* raw = new CObjTriMesh(mesh);
        doc.AddObject(nullptr, raw, 0);
        raw->SetName(name);
        return raw;
    };
    add(scans.buccal, "buccal");
    CObjTriMesh* occlusal = add(scans.occlusal, "occlusal");
    add(orvena::test::MakeGrid(2, 2), "other");

    doc.m_nCommandId = cmd::AlignJawByBestPair;
    doc.m_nSelectionSlot = 1;
    doc.m_Selection1 = {occlusal};
    ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
    // Two meshes to offer as the buccal scan: the buccal view and the grid.
    auto* dialog = dynamic_cast<CObjectSelectionDlg*>(tools.views.Current());
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(dialog->title, "Select Buccal Scan");
    int entry = -1;
    for (int i = 0; i < dialog->GetWindow()->GetItemCount(CObjectSelectionDlg::IDC_LIST); ++i)
        if (dialog->GetWindow()->GetItemString(CObjectSelectionDlg::IDC_LIST, i).find("buccal") != std::string::npos)
            entry = i;
    ASSERT_GE(entry, 0);
    dialog->GetWindow()->SetCurrentItem(CObjectSelectionDlg::IDC_LIST, entry);
    dialog->OnOK();

    std::vector<CORVAObject*> aligned;
    doc.GetObjects().CollectByStatus("Aligned", aligned);
    ASSERT_EQ(aligned.size(), 1u) << tools.LogText();
    float R[9], t[3];
    aligned[0]->GetFrameRotation(R);
    aligned[0]->GetFrameTranslation(t);
    EXPECT_LT(orvena::test::OcclusalPoseError(scans, R, t), PoseTolerance) << tools.LogText();

    // The report's best pair is the one the run logged as best, and one of
    // the listed pairs.
    ASSERT_EQ(CORVAAlignPartsEvalDlg::OpenReports().size(), 1u);
    CORVAAlignPartsEvalDlg* report = CORVAAlignPartsEvalDlg::OpenReports().front();
    const std::vector<std::string> lines = report->GetLines();
    ASSERT_GE(lines.size(), 6u);
    const std::string best = lines[lines.size() - 2];
    ASSERT_EQ(best.rfind("*** Additional part ", 0), 0u) << report->GetText();
    const std::string pair = best.substr(best.find(" part "), best.find('\n') - best.find(" part "));
    EXPECT_NE(tools.LogText().find("****** Best result: additional" + pair), std::string::npos) << best << "\n"
                                                                                                << tools.LogText();
    bool listed = false;
    for (size_t k = 1; k + 4 < lines.size(); ++k)
        listed |= lines[k].substr(lines[k].find(':') + 2) == best.substr(4);
    EXPECT_TRUE(listed) << report->GetText();

    report->OnCancel();
    for (const int id : {cmd::SegmentBuccalViewParts, cmd::AlignJaw, cmd::SelectAdditionalScan, cmd::EvaluateAlignment,
                         cmd::AlignJawByBestPair})
        CORVADispatcher::Unregister(id);
}

}   // namespace
