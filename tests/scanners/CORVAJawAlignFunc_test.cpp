// The jaw alignment by buccal views: the pairing run on two buccal range
// images of the synthetic jaw (the additional one moved by a known motion),
// a run in which no pair qualifies, the distances along the
// view, and the commands 33412, 33415, 33416, 33417 and 33430 as the
// dispatcher runs them, each undone.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "analysis/compare/CCompareSRadDlg.h"
#include "analysis/curves/CDisplayConfValDlg.h"
#include "document/CORVADispatcher.h"
#include "document/CObjectSelectionDlg.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "platform/DialogModel.h"
#include "scanners/intraoral/CORVAAlignPartsEvalDlg.h"
#include "scanners/intraoral/CORVAJawAlignFunc.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "scanners/intraoral/JawAlignCommands.h"
#include "support/BuccalScans.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace cmd = orvena::scanners::cmd;
using orvena::platform::DialogModel;
using orvena::test::BuccalScans;

constexpr float PoseTolerance = 0.05f;

// Built once: the scans are the expensive part of every case here.
const BuccalScans& Scans()
{
    static const BuccalScans scans = orvena::test::MakeBuccalScans();
    return scans;
}

// The additional scan: a second buccal range image of the same jaw on
// another raster (so that no vertex of it is one of the buccal view's), as
// the scanner delivers it in its own frame, moved by a known motion.
struct AdditionalScan {
    CObjTriMesh inPlace;   // where it lies on the jaw
    CObjTriMesh scan;      // moved by `motion`
    orvena::test::ScanMotion motion;
};

const AdditionalScan& Additional()
{
    static const AdditionalScan additional = [] {
        AdditionalScan a;
        a.inPlace = orvena::test::MakeBuccalView(orvena::test::SmallBuccalScans.jawTriangles, 150, 94);
        float centre[3];
        orvena::test::ScanCentre(a.inPlace, centre);
        a.motion = orvena::test::MakeRandomMotion(3u, 15.0f, 5.0f, centre);
        a.scan = a.inPlace;
        orvena::test::MoveScan(a.scan, a.motion);
        return a;
    }();
    return additional;
}

// The largest distance between a vertex of the additional scan moved by the
// frame and where it lies on the jaw.
float PoseError(const float* R, const float* t)
{
    const CORVAScanTransform frame(R, t);
    float worst = 0.0f;
    const auto& moved = Additional().scan.m_vPoints;
    const auto& truth = Additional().inPlace.m_vPoints;
    for (size_t k = 0; k < moved.size(); ++k) {
        const float p[3] = {moved[k].x, moved[k].y, moved[k].z};
        float q[3];
        frame.ApplyToPoint(p, q);
        worst = std::max(worst, std::hypot(q[0] - truth[k].x, q[1] - truth[k].y, q[2] - truth[k].z));
    }
    return worst;
}

CORVAScanTransform FrameOf(const CORVAObject& object)
{
    float R[9], t[3];
    object.GetFrameRotation(R);
    object.GetFrameTranslation(t);
    return CORVAScanTransform(R, t);
}

// A smooth ordered sheet (rows along y, columns along x) with raster tags:
// its row features are the two ends of every row, so it is one part.
CObjTriMesh MakeOrderedSheet(int columns, int rows, float spacing, float amplitude)
{
    CObjTriMesh sheet = orvena::test::MakeWavyGrid(columns - 1, rows - 1, spacing, amplitude);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            sheet.m_vPoints[static_cast<size_t>(r * columns + c)].tag = r << 16 | c;
    sheet.m_nScanGridSize = rows << 16 | columns;
    return sheet;
}

// The additional scan blown up a hundredfold about its centre: the same
// parts, but no pair of them can bring fifty points of it near the buccal
// view.
CObjTriMesh MakeUnmatchableScan()
{
    CObjTriMesh scan = Additional().scan;
    float centre[3];
    orvena::test::ScanCentre(scan, centre);
    for (CORVAPt& p : scan.m_vPoints) {
        p.x = centre[0] + 100.0f * (p.x - centre[0]);
        p.y = centre[1] + 100.0f * (p.y - centre[1]);
        p.z = centre[2] + 100.0f * (p.z - centre[2]);
    }
    scan.ComputeBoundingBox();
    scan.DeleteMeshGrid();
    return scan;
}

class JawAlignFuncTest : public ::testing::Test {
protected:
    JawAlignFuncTest()
    {
        orvena::scanners::RegisterJawAlignCommands();
        tools.CaptureLog();
    }
    ~JawAlignFuncTest() override
    {
        for (const int id : {cmd::SegmentBuccalViewParts, cmd::AlignJaw, cmd::SelectAdditionalScan,
                             cmd::EvaluateAlignment, cmd::AlignJawByBestPair})
            CORVADispatcher::Unregister(id);
        // Reports left open by a failing case must not outlive its document.
        while (!CORVAAlignPartsEvalDlg::OpenReports().empty())
            CORVAAlignPartsEvalDlg::OpenReports().front()->OnCancel();
    }

    template <class T>
    T* Add(const T& object, const std::string& name)
    {
        T* raw = new T(object);
        doc().AddObject(nullptr, raw, 0);
        raw->SetName(name);
        return raw;
    }

    void Run(int commandId, std::vector<CORVAObject*> selection)
    {
        doc().m_nCommandId = commandId;
        doc().m_nSelectionSlot = 1;
        doc().m_Selection1 = std::move(selection);
        ASSERT_TRUE(CORVADispatcher::Dispatch(doc()));
    }

    std::vector<CORVAObject*> WithStatus(const std::string& status)
    {
        std::vector<CORVAObject*> found;
        doc().GetObjects().CollectByStatus(status, found);
        return found;
    }

    std::vector<CORVAObject*> All()
    {
        std::vector<CORVAObject*> all;
        for (CORVAObject* o = doc().GetObjects().GetFirst(); o; o = o->GetNext())
            all.push_back(o);
        return all;
    }

    CORVADoc& doc() { return tools.doc; }

    // The open selection dialog with its title; the index of the entry that
    // names the object, or -1.
    int EntryOf(const std::string& title, const std::string& name)
    {
        auto* dialog = dynamic_cast<CObjectSelectionDlg*>(tools.views.Current());
        if (!dialog || dialog->title != title)
            return -1;
        for (int i = 0; i < dialog->GetWindow()->GetItemCount(CObjectSelectionDlg::IDC_LIST); ++i)
            if (dialog->GetWindow()->GetItemString(CObjectSelectionDlg::IDC_LIST, i).find(name) != std::string::npos)
                return i;
        return -1;
    }

    orvena::test::ToolDocument tools;
};

// ---- pairing run ------------------------------------------------------------------------------

TEST_F(JawAlignFuncTest, MatchPartsFindsThePoseOfTheAdditionalScanAndKeepsItsPairs)
{
    CObjTriMesh* buccal = Add(Scans().buccal, "buccal");
    CObjTriMesh* additional = Add(Additional().scan, "additional");
    CORVAJawAlignFunc func;
    EXPECT_FALSE(func.m_BestPair.has_value());   // unset until a run finds one

    ASSERT_EQ(func.MatchParts(*additional, *buccal, 2), 0) << tools.LogText();
    const CORVAScanTransform pose = FrameOf(*additional);
    EXPECT_LT(PoseError(pose.R, pose.t), PoseTolerance) << tools.LogText();

    // Every recorded pair reached fifty correspondences; the best is one of
    // them and was logged as such.
    ASSERT_TRUE(func.m_BestPair.has_value());
    ASSERT_FALSE(func.m_PartPairs.empty());
    const PartPairRecord best = *func.m_BestPair;
    bool listed = false;
    for (const PartPairRecord& pair : func.m_PartPairs) {
        EXPECT_GE(pair.nCorPts, 50);
        listed |= pair.nAddPart == best.nAddPart && pair.nBuccalPart == best.nBuccalPart &&
                  pair.nCorPts == best.nCorPts && pair.fAvgDist == best.fAvgDist;
    }
    EXPECT_TRUE(listed);
    char line[160];
    std::snprintf(line, sizeof line, "****** Best result: additional part %d, buccal part %d, cor pts = %d",
                  best.nAddPart, best.nBuccalPart, best.nCorPts);
    EXPECT_NE(tools.LogText().find(line), std::string::npos) << tools.LogText();

    // Mode 2's displays: each buccal part in place, each additional part
    // moved by the pose found, numbered from 0 without gaps.
    EXPECT_EQ(WithStatus("BuccalPart_0").size(), 1u);
    int a = 0, b = 0;
    while (doc().GetObjects().FindByStatus("AddPart_" + std::to_string(a)))
        ++a;
    while (doc().GetObjects().FindByStatus("BuccalPart_" + std::to_string(b)))
        ++b;
    EXPECT_GT(a, best.nAddPart);
    EXPECT_GT(b, best.nBuccalPart);
    EXPECT_EQ(static_cast<int>(All().size()), 2 + a + b);
    EXPECT_TRUE(WithStatus("BestBuccalScan").empty());
    EXPECT_EQ(WithStatus("AddPart_0").front()->GetName(), "additional");
    EXPECT_EQ(WithStatus("BuccalPart_0").front()->GetName(), "buccal");
}

TEST_F(JawAlignFuncTest, ModeOneAddsTheBestPairDisplaysOnly)
{
    CObjTriMesh* buccal = Add(Scans().buccal, "buccal");
    CObjTriMesh* additional = Add(Additional().scan, "additional");
    CORVAJawAlignFunc func;
    ASSERT_EQ(func.MatchParts(*additional, *buccal, 1), 0);
    EXPECT_TRUE(func.m_PartPairs.empty());
    EXPECT_FALSE(func.m_BestPair.has_value());
    ASSERT_EQ(WithStatus("BestBuccalScan").size(), 1u);
    ASSERT_EQ(WithStatus("BestAddScan").size(), 1u);
    EXPECT_EQ(WithStatus("BestBuccalScan").front()->GetColor(), 0x00FFFFu);
    EXPECT_EQ(WithStatus("BestAddScan").front()->GetColor(), 0xFFFF00u);
    EXPECT_EQ(All().size(), 4u);
}

// Fault mended: a run without a qualifying pair reported success, and the
// commands then moved the jaw scans by whatever frame the scan held.
TEST_F(JawAlignFuncTest, NoQualifyingPairFailsAndLeavesTheFrame)
{
    CObjTriMesh* buccal = Add(Scans().buccal, "buccal");
    CObjTriMesh* huge = Add(MakeUnmatchableScan(), "huge");
    const float oldR[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    const float oldT[3] = {1, 2, 3};
    huge->SetFrameRotation(oldR);
    huge->SetFrameTranslation(oldT);
    for (const int mode : {1, 2}) {
        CORVAJawAlignFunc func;
        EXPECT_EQ(func.MatchParts(*huge, *buccal, mode), -1);
        EXPECT_TRUE(func.m_PartPairs.empty());
        EXPECT_FALSE(func.m_BestPair.has_value());
        const CORVAScanTransform frame = FrameOf(*huge);
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(frame.R[k], oldR[k]);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(frame.t[k], oldT[k]);
        EXPECT_EQ(All().size(), 2u);   // no display objects
    }
    EXPECT_NE(tools.LogText().find("*** Not enough correnspondings overall\n"), std::string::npos);
    EXPECT_EQ(tools.LogText().find("****** Best result"), std::string::npos);
}

TEST_F(JawAlignFuncTest, ScansWithoutPartsFail)
{
    CObjTriMesh* buccal = Add(Scans().buccal, "buccal");
    CObjTriMesh* flat = Add(orvena::test::MakeGrid(4, 4), "unordered");   // no raster, no features
    CORVAJawAlignFunc func;
    EXPECT_EQ(func.MatchParts(*flat, *buccal, 2), -1);
    EXPECT_EQ(func.MatchParts(*buccal, *flat, 2), -1);
    EXPECT_EQ(All().size(), 2u);
}

// One part each: one pair, so the pair loop's progress has nothing to
// divide by (|PA|·|PB| − 1 = 0 would end the program); the pair alone gives
// the pose.
TEST_F(JawAlignFuncTest, OnePartEachGivesOnePairAndNoProgress)
{
    const CObjTriMesh sheet = MakeOrderedSheet(48, 40, 0.3f, 0.6f);
    CObjTriMesh* fixed = Add(sheet, "fixed");
    CObjTriMesh moved = sheet;
    const float axis[3] = {0.3f, -0.2f, 0.93f};
    const float shift[3] = {0.4f, -0.3f, 0.2f};
    const CORVAScanTransform motion = CORVAScanTransform::FromAxisAngle(axis, 4.0f, shift);
    motion.Apply(moved);
    CObjTriMesh* additional = Add(moved, "moved");

    CORVAJawAlignFunc func;
    std::vector<CObjPtCloud*> parts;
    func.SegmentIntoParts(*fixed, parts);
    ASSERT_EQ(parts.size(), 1u);
    for (CObjPtCloud* part : parts)
        delete part;

    ASSERT_EQ(func.MatchParts(*additional, *fixed, 2), 0) << tools.LogText();
    ASSERT_EQ(func.m_PartPairs.size(), 1u);
    EXPECT_NE(tools.LogText().find("*** Additional part 0, buccal part 0:\n"), std::string::npos);
    // The frame undoes the motion.
    const CORVAScanTransform undo = FrameOf(*additional).After(motion);
    float worst = 0.0f;
    for (const CORVAPt& p : sheet.m_vPoints) {
        const float q[3] = {p.x, p.y, p.z};
        float r[3];
        undo.ApplyToPoint(q, r);
        worst = std::max(worst, std::hypot(r[0] - q[0], r[1] - q[1], r[2] - q[2]));
    }
    EXPECT_LT(worst, PoseTolerance);
}

TEST_F(JawAlignFuncTest, SegmentIntoPartsKeepsOnlyLargeParts)
{
    CORVAJawAlignFunc func;
    CObjTriMesh buccal = Scans().buccal;
    std::vector<CObjPtCloud*> parts;
    func.SegmentIntoParts(buccal, parts);
    ASSERT_FALSE(parts.empty());
    EXPECT_LE(parts.size(), 6u);
    for (size_t k = 0; k < parts.size(); ++k) {
        EXPECT_GE(parts[k]->GetNumPoints(), 500);
        if (k > 0) {
            EXPECT_GE(parts[k - 1]->GetNumPoints(), parts[k]->GetNumPoints());   // largest first
        }
        delete parts[k];
    }
}

// ---- distances --------------------------------------------------------------------------------

TEST_F(JawAlignFuncTest, ViewDistancesMeasureAlongTheViewWithinTheRadius)
{
    // Upper: a 4 × 4 sheet at z = 0. Lower: the left half 0.1 below it, the
    // right half 0.3 above it (in front of the eye's view, beyond the radius).
    CObjTriMesh upper = orvena::test::MakeGrid(4, 4);
    auto lowerPart = [](float x0, float z) {
        CObjTriMesh part = orvena::test::MakeGrid(2, 4);
        for (CORVAPt& p : part.m_vPoints) {
            p.x += x0;
            p.z = z;
        }
        part.ComputeBoundingBox();
        return part;
    };
    CObjTriMesh below = lowerPart(-0.5f, -0.1f);   // x from -0.5 to 1.5
    CObjTriMesh above = lowerPart(2.5f, 0.3f);     // x from 2.5 to 4.5
    const float view[3] = {0.0f, 0.0f, 1.0f};
    CORVAJawAlignFunc func;
    std::vector<float> values;
    ASSERT_EQ(func.ComputeViewDistances({&upper}, {&below, &above}, 0.2f, view, values), 0);
    ASSERT_EQ(values.size(), upper.m_vPoints.size());
    for (size_t k = 0; k < values.size(); ++k) {
        const float x = upper.m_vPoints[k].x;
        if (x <= 1.0f)
            EXPECT_NEAR(values[k], 0.1f, 1e-4f) << k;
        else
            EXPECT_EQ(values[k], 0.0f) << k;   // missed, or hidden beyond the radius
    }
    EXPECT_NE(tools.LogText().find("Direction: 0.000000 / 0.000000 / 1.000000\n"), std::string::npos);

    // One lower mesh is used as it is.
    std::vector<float> single;
    ASSERT_EQ(func.ComputeViewDistances({&upper}, {&below}, 0.2f, view, single), 0);
    EXPECT_EQ(single, values);
    EXPECT_EQ(func.ComputeViewDistances({&upper}, {}, 0.2f, view, single), -1);
}

TEST_F(JawAlignFuncTest, RmsNearestDistanceCountsPartnersWithinTheRadius)
{
    CObjPtCloud p, q;
    for (int k = 0; k < 4; ++k) {
        CORVAPt a;
        a.x = static_cast<float>(k);
        p.AddPoint(a);
        a.y = 0.1f * static_cast<float>(k + 1);   // 0.1, 0.2, 0.3, 0.4 away
        q.AddPoint(a);
    }
    p.ComputeBoundingBox();
    CORVAJawAlignFunc func;
    float distance = -1.0f;
    int count = -1;
    EXPECT_EQ(func.RmsNearestDistance(p, q, 0.35f, distance, count), 3);
    EXPECT_EQ(count, 3);
    EXPECT_NEAR(distance, std::sqrt((0.01f + 0.04f + 0.09f) / 3.0f), 1e-5f);

    // Moved by a frame 0.1 along y: the partners are 0, 0.1, 0.2, 0.3 away.
    CObjPtCloud frameSource;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float up[3] = {0.0f, 0.1f, 0.0f};
    frameSource.SetFrameRotation(identity);
    frameSource.SetFrameTranslation(up);
    EXPECT_EQ(func.RmsNearestDistanceAfterFrame(frameSource, p, q, 0.35f, distance, count), 4);
    EXPECT_NEAR(distance, std::sqrt((0.0f + 0.01f + 0.04f + 0.09f) / 4.0f), 1e-5f);
}

// ---- commands ---------------------------------------------------------------------------------

TEST_F(JawAlignFuncTest, SegmentBuccalViewAddsNumberedPartsAndUndoes)
{
    CObjTriMesh* buccal = Add(Scans().buccal, "buccal");
    Run(cmd::SegmentBuccalViewParts, {buccal});
    const std::vector<CORVAObject*> all = All();
    ASSERT_GT(all.size(), 1u);
    EXPECT_EQ(all.front(), buccal);   // kept
    for (size_t j = 1; j < all.size(); ++j) {
        const int index = static_cast<int>(j - 1);
        EXPECT_EQ(all[j]->GetKind(), kindPtCloud);
        EXPECT_EQ(all[j]->GetStatus(), "Part " + std::to_string(index));
        EXPECT_EQ(all[j]->GetMosaicIndex(), index);
        EXPECT_EQ(all[j]->GetColor(), CORVAView::GetPaletteColor(index));
        EXPECT_EQ(all[j]->m_nScanGridSize, buccal->m_nScanGridSize);
    }
    doc().m_Undo.Undo();
    EXPECT_EQ(All(), std::vector<CORVAObject*>{buccal});
}

TEST_F(JawAlignFuncTest, AlignJawMovesTheJawScansAndTheAdditionalScanAndUndoes)
{
    CObjTriMesh* buccal = Add(Scans().buccal, "buccal");
    CObjTriMesh* additional = Add(Additional().scan, "additional");
    // A jaw scan carried with the additional scan: the same motion moved it.
    CObjPtCloud jaw;
    for (size_t k = 0; k < Additional().scan.m_vPoints.size(); k += 97)
        jaw.AddPoint(Additional().scan.m_vPoints[k]);
    jaw.ComputeBoundingBox();
    CObjPtCloud* jawScan = Add(jaw, "jaw");

    Run(cmd::AlignJaw, {additional});
    // Two candidates for the jaw scans: the selection dialog; the buccal
    // scan then is the only mesh left and is taken at once.
    const int jawIndex = EntryOf("Select Jaw Scans", "jaw");
    ASSERT_GE(jawIndex, 0);
    auto* dialog = static_cast<CObjectSelectionDlg*>(tools.views.Current());
    dialog->GetWindow()->SetItemSelected(CObjectSelectionDlg::IDC_LIST, jawIndex, true);
    dialog->OnOK();

    const std::vector<CORVAObject*> aligned = WithStatus("Aligned");
    ASSERT_EQ(aligned.size(), 2u) << tools.LogText();
    EXPECT_EQ(aligned[0]->GetName(), "jaw");
    EXPECT_EQ(aligned[1]->GetName(), "additional");
    // The sources left into the undo step; the displays of the best pair stay.
    const std::vector<CORVAObject*> all = All();
    EXPECT_EQ(std::count(all.begin(), all.end(), additional), 0);
    EXPECT_EQ(std::count(all.begin(), all.end(), jawScan), 0);
    EXPECT_EQ(WithStatus("BestAddScan").size(), 1u);
    EXPECT_EQ(WithStatus("BestBuccalScan").size(), 1u);
    const CORVAScanTransform pose = FrameOf(*aligned[1]);
    EXPECT_LT(PoseError(pose.R, pose.t), PoseTolerance);
    // The aligned jaw scan lies where its points lie on the jaw.
    auto* movedJaw = dynamic_cast<CObjPtCloud*>(aligned[0]);
    ASSERT_NE(movedJaw, nullptr);
    ASSERT_EQ(movedJaw->GetNumPoints(), jaw.GetNumPoints());
    float worst = 0.0f;
    for (int k = 0; k < movedJaw->GetNumPoints(); ++k) {
        const CORVAPt& p = movedJaw->m_vPoints[static_cast<size_t>(k)];
        const CORVAPt& q = Additional().inPlace.m_vPoints[static_cast<size_t>(k) * 97];
        worst = std::max(worst, std::hypot(p.x - q.x, p.y - q.y, p.z - q.z));
    }
    EXPECT_LT(worst, PoseTolerance);
    EXPECT_EQ(All().size(), 5u);

    doc().m_Undo.Undo();
    const std::vector<CORVAObject*> restored = All();
    EXPECT_EQ(restored.size(), 3u);
    EXPECT_EQ(std::count(restored.begin(), restored.end(), buccal), 1);
    EXPECT_TRUE(WithStatus("Aligned").empty());
}

TEST_F(JawAlignFuncTest, AlignJawWithoutAQualifyingPairAddsNothing)
{
    CObjTriMesh* buccal = Add(Scans().buccal, "buccal");
    CObjTriMesh* huge = Add(MakeUnmatchableScan(), "huge");
    CObjTriMesh* jaw = Add(orvena::test::MakeGrid(3, 3), "jaw");
    for (const int id : {cmd::AlignJaw, cmd::AlignJawByBestPair}) {
        tools.services.ui.ExpectMessage("Aligning jaw failed!");
        CORVAJawAlignFunc func;
        if (id == cmd::AlignJaw)
            func.AlignJaw({huge}, {jaw}, {buccal});
        else
            func.AlignJawByBestPair({huge}, {buccal});
        EXPECT_TRUE(tools.services.ui.Done()) << id;
        EXPECT_EQ(All().size(), 3u) << id;
        EXPECT_TRUE(doc().m_Undo.IsEmpty()) << id;
        EXPECT_TRUE(CORVAAlignPartsEvalDlg::OpenReports().empty());
        ASSERT_FALSE(tools.services.status.Progress().empty());
        EXPECT_EQ(tools.services.status.Progress().back(), 0);
    }
}

TEST_F(JawAlignFuncTest, AlignJawByBestPairLandsTheScanAndReportsThePairs)
{
    CObjTriMesh* buccal = Add(Scans().buccal, "buccal");
    CObjTriMesh* additional = Add(Additional().scan, "additional");
    CObjTriMesh* other = Add(orvena::test::MakeGrid(2, 2), "other");
    (void)buccal;
    // Stage 2 has two meshes to offer (buccal and other): the single-object dialog.
    Run(cmd::AlignJawByBestPair, {additional});
    const int buccalIndex = EntryOf("Select Buccal Scan", "buccal");
    ASSERT_GE(buccalIndex, 0);
    auto* dialog = static_cast<CObjectSelectionDlg*>(tools.views.Current());
    dialog->GetWindow()->SetCurrentItem(CObjectSelectionDlg::IDC_LIST, buccalIndex);
    dialog->OnOK();

    const std::vector<CORVAObject*> aligned = WithStatus("Aligned");
    ASSERT_EQ(aligned.size(), 1u) << tools.LogText();
    const CORVAScanTransform pose = FrameOf(*aligned[0]);
    EXPECT_LT(PoseError(pose.R, pose.t), PoseTolerance);
    // Its vertices moved by the pose: the copy lies on the jaw.
    float worst = 0.0f;
    const auto& copy = static_cast<CObjTriMesh*>(aligned[0])->m_vPoints;
    const CORVAScanTransform identity;
    for (size_t k = 0; k < copy.size(); k += 50) {
        const float p[3] = {Additional().scan.m_vPoints[k].x, Additional().scan.m_vPoints[k].y,
                            Additional().scan.m_vPoints[k].z};
        float q[3];
        pose.ApplyToPoint(p, q);
        worst = std::max(worst, std::hypot(copy[k].x - q[0], copy[k].y - q[1], copy[k].z - q[2]));
    }
    EXPECT_LT(worst, 1e-4f);

    // The pair display: only the part displays are visible, labelled.
    for (CORVAObject* o : All()) {
        const std::string status = o->GetStatus();
        const bool display = status.rfind("AddPart_", 0) == 0 || status.rfind("BuccalPart_", 0) == 0;
        EXPECT_EQ(o->GetVisible(), display ? 1 : 0) << status;
        if (status.rfind("AddPart_", 0) == 0) {
            const std::string number(status.begin() + 8, status.end());
            EXPECT_EQ(o->m_strLabelText, std::string("A") + number);
        }
        if (status.rfind("BuccalPart_", 0) == 0) {
            const std::string number(status.begin() + 11, status.end());
            EXPECT_EQ(o->m_strLabelText, std::string("B") + number);
        }
    }
    EXPECT_EQ(other->GetVisible(), 0);

    // The report: the pairs in order, then the best pair.
    ASSERT_EQ(CORVAAlignPartsEvalDlg::OpenReports().size(), 1u);
    CORVAAlignPartsEvalDlg* report = CORVAAlignPartsEvalDlg::OpenReports().front();
    const std::vector<std::string> lines = report->GetLines();
    ASSERT_GE(lines.size(), 6u);
    EXPECT_EQ(lines.front(), "********************** Relevant pairs ********************************");
    EXPECT_EQ(lines.back(), "***********************************************************************");
    EXPECT_EQ(lines[lines.size() - 3], "************************   Best Pair   *******************************");
    EXPECT_EQ(lines[lines.size() - 4], "");
    EXPECT_EQ(lines[1].rfind("0: Additional part ", 0), 0u) << lines[1];
    const std::string bestLine = lines[lines.size() - 2];
    EXPECT_EQ(bestLine.rfind("*** Additional part ", 0), 0u) << bestLine;
    // The best pair is one of the listed ones.
    bool named = false;
    for (size_t k = 1; k + 4 < lines.size(); ++k)
        named |= lines[k].substr(lines[k].find(':') + 2) == bestLine.substr(4);
    EXPECT_TRUE(named) << report->GetText();
    EXPECT_TRUE(tools.views.Main().GetLabelMode());

    // Closing shows the hidden objects again and hides the displays.
    report->OnCancel();
    EXPECT_TRUE(CORVAAlignPartsEvalDlg::OpenReports().empty());
    EXPECT_FALSE(tools.views.Main().GetLabelMode());
    EXPECT_EQ(other->GetVisible(), 1);
    for (CORVAObject* o : WithStatus("AddPart_0"))
        EXPECT_EQ(o->GetVisible(), 0);

    doc().m_Undo.Undo();
    const std::vector<CORVAObject*> restored = All();
    EXPECT_EQ(restored.size(), 3u);
    EXPECT_EQ(std::count(restored.begin(), restored.end(), additional), 1);
}

TEST_F(JawAlignFuncTest, SelectAdditionalScanChangesNothing)
{
    CObjTriMesh* first = Add(orvena::test::MakeGrid(2, 2), "first");
    Add(orvena::test::MakeGrid(3, 3), "second");
    Run(cmd::SelectAdditionalScan, {first});   // one candidate: taken at once
    EXPECT_EQ(All().size(), 2u);
    EXPECT_TRUE(doc().m_Undo.IsEmpty());
    EXPECT_TRUE(tools.services.ui.Done());
}

TEST_F(JawAlignFuncTest, EvaluateAlignmentShowsTheViewDistances)
{
    CObjTriMesh* upper = Add(orvena::test::MakeGrid(4, 4), "upper");
    CObjTriMesh lowerMesh = orvena::test::MakeGrid(4, 4);
    for (CORVAPt& p : lowerMesh.m_vPoints)
        p.z = -0.1f;
    lowerMesh.ComputeBoundingBox();
    Add(lowerMesh, "lower");
    const float right[3] = {1, 0, 0}, up[3] = {0, 1, 0}, eye[3] = {0, 0, 1};
    tools.views.Main().SetViewAxes(right, up, eye);

    // Cancel: nothing.
    tools.services.ui.ExpectDialog(CCompareSRadDlg::IDD, [](DialogModel&) { return false; });
    Run(cmd::EvaluateAlignment, {upper});
    EXPECT_EQ(tools.views.Current(), nullptr);

    tools.services.ui.ExpectDialog(CCompareSRadDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Evaluate Alignment");
        EXPECT_NEAR(m.GetFloat(CCompareSRadDlg::IDC_RADIUS), 0.2, 1e-6);
        return true;
    });
    Run(cmd::EvaluateAlignment, {upper});
    EXPECT_TRUE(tools.services.ui.Done());
    auto* display = dynamic_cast<CDisplayConfValDlg*>(tools.views.Current());
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(display->Title, "Curvature Plot");
    EXPECT_TRUE(display->ZeroAsWhite);
    EXPECT_TRUE(display->HideOthers);
    ASSERT_EQ(display->GetValues().size(), upper->m_vPoints.size());
    for (const float v : display->GetValues())
        EXPECT_NEAR(v, 0.1f, 1e-4f);
    const std::vector<std::string> texts = tools.services.status.Texts(0);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Calculating distances.."), texts.end());
    EXPECT_EQ(texts.back(), "Ready");
    display->OnOK();
    EXPECT_EQ(All().size(), 2u);
}

}   // namespace
