/*
 * Checks the matching of rotary scans on three levels: the conversion between a scan transform and
 * its 16-float camera-left record, the alignment reached by the four modes, and the dispatched
 * command with its dialog, log and undo. The alignment tests let ComputeMatchingMatrices fill one
 * record per scan, turn each record back into a transform with FromRecord, move the scan by it and
 * measure how far the points lie off the surface. The command tests read the outcome from the
 * document instead. Settings and command registration live outside the tests, so the helpers here
 * put back what they change.
 */
#include "scanners/velkor/CRivIROMatching.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RotaryScansFixture.h"
#include "core/CORVAApp.h"
#include "document/CORVADispatcher.h"
#include "platform/DialogModel.h"
#include "pointcloud/CORVAPtCloudFunc.h"
#include "scanners/intraoral/CORVAScanTransform.h"
#include "scanners/velkor/CRivIRORotMatchingDlg.h"
#include "scanners/velkor/VelkorMatchingCommands.h"

namespace {

using orvena::platform::DialogModel;
using orvena::scanners::cmd::VelkorRotaryMatching;
using RotaryMatching = orvena::test::RotaryScansTest;

// The resolution setting for the test's duration.
class ScopedResolution {
public:
    // The initializer reads the old value before the body overwrites it; the destructor puts it
    // back even when an ASSERT leaves the test early.
    explicit ScopedResolution(float resolution) : m_saved(CORVAApp::GetCurrent()->m_Settings.m_RivIRO.m_fResolution)
    {
        CORVAApp::GetCurrent()->m_Settings.m_RivIRO.m_fResolution = resolution;
    }
    ~ScopedResolution() { CORVAApp::GetCurrent()->m_Settings.m_RivIRO.m_fResolution = m_saved; }

private:
    float m_saved;
};

TEST(CRivIROMatching, CameraLeftRecordsRoundTrip)
{
    const float axis[3] = {0.6f, -0.48f, 0.64f};
    const float t[3] = {1.5f, -2.25f, 0.75f};
    const CORVAScanTransform T = CORVAScanTransform::FromAxisAngle(axis, 33.0f, t);
    float twelve[12], record[16], back[12];
    T.ToMatcher(twelve);
    for (float resolution : {0.025f, 0.1f, 0.0f}) {
        ScopedResolution res(resolution);
        const float r = resolution > 0.0f ? resolution : 0.025f;   // unset: the default
        CRivIROMatching matching;
        matching.TransformToCameraLeft(twelve, record);
        // The record swaps and negates x and y and counts in units of r. With r = 0.025 the shift
        // (1.5, -2.25, 0.75) becomes 90, -60 and 30 in the last column.
        EXPECT_FLOAT_EQ(record[3], -t[1] / r);
        EXPECT_FLOAT_EQ(record[7], -t[0] / r);
        EXPECT_FLOAT_EQ(record[11], t[2] / r);
        // The same swap acts on both sides of the rotation, so its entries are only moved or
        // negated. That loses no bits, which is why these comparisons are exact.
        EXPECT_EQ(record[0], T.R[4]);    // R11
        EXPECT_EQ(record[1], T.R[3]);    // R10
        EXPECT_EQ(record[2], -T.R[5]);   // −R12
        EXPECT_EQ(record[8], -T.R[7]);   // −R21
        EXPECT_EQ(record[12], 0.0f);
        EXPECT_EQ(record[15], 1.0f);
        matching.TransformFromCameraLeft(record, back);
        for (int k = 0; k < 9; ++k)
            EXPECT_EQ(back[k], twelve[k]) << k;
        // The shift is divided by r and multiplied back, so unlike the rotation it may differ in
        // the last digits.
        for (int k = 9; k < 12; ++k) {
            EXPECT_TRUE(std::isfinite(back[k]));
            EXPECT_NEAR(back[k], twelve[k], 1e-5f) << k;
        }
    }
}

TEST(CRivIROMatching, SortsStablyByScanCode)
{
    CObjPtCloud a, b, c, d;
    a.m_nScanGridSize = 60;
    b.m_nScanGridSize = 0;
    c.m_nScanGridSize = 30;
    d.m_nScanGridSize = 0;
    // b and d share code 0, and b has to stay in front of d because it came first in the input.
    const std::vector<CObjPtCloud*> sorted = CRivIROMatching::SortByScanCode({&a, &b, &c, &d});
    EXPECT_EQ(sorted, (std::vector<CObjPtCloud*>{&b, &d, &c, &a}));
}

// The transform of scan i from its record.
CORVAScanTransform FromRecord(const CRivIROMatching& matching, const float* records, size_t i)
{
    float twelve[12];
    matching.TransformFromCameraLeft(records + 16 * i, twelve);
    return CORVAScanTransform::FromMatcher(twelve);
}

// Mode 0 serves as the reference: modes 2 and 3 must keep its rotation, and mode 3 must also not
// shift along the axis. Mode 1 is held to the surface limit alone.
TEST_F(RotaryMatching, EveryModeAlignsTheScansAndMovesOnlyItsFreedoms)
{
    const std::vector<CObjPtCloud*> scans = MakeScans(eight, 0.2f, true);
    const size_t n = scans.size();
    std::vector<std::vector<float>> records(4, std::vector<float>(16 * n));
    for (int mode = 0; mode < 4; ++mode) {
        CRivIROMatching matching;
        ASSERT_EQ(matching.ComputeMatchingMatrices(scans, mode, 1, records[mode].data()), 0) << mode;
        CORVAPtCloudFunc func;
        for (size_t i = 0; i < n; ++i) {
            const CORVAScanTransform T = FromRecord(matching, records[mode].data(), i);
            CObjPtCloud moved;
            func.TransformCloud(*scans[i], moved, T.R, T.t);
            EXPECT_LT(MaxOffSurface(moved), 0.01f) << "mode " << mode << ", scan " << i;
        }
    }
    CRivIROMatching matching;
    const float axis[3] = {sim.Truth().RotMatrix[2], sim.Truth().RotMatrix[5], sim.Truth().RotMatrix[8]};
    for (size_t i = 0; i < n; ++i) {
        const CORVAScanTransform pre = FromRecord(matching, records[0].data(), i);
        // Mode 0 by the calibration alone: the scan at 0° is only shifted.
        if (i == 0) {
            for (int k = 0; k < 9; ++k)
                EXPECT_NEAR(pre.R[k], (k % 4 == 0) ? 1.0f : 0.0f, 1e-6f);
        }
        for (int mode : {2, 3}) {
            const CORVAScanTransform T = FromRecord(matching, records[mode].data(), i);
            for (int k = 0; k < 9; ++k)
                EXPECT_NEAR(T.R[k], pre.R[k], 1e-6f) << "mode " << mode << ", scan " << i;
            if (mode == 3) {
                const float d[3] = {T.t[0] - pre.t[0], T.t[1] - pre.t[1], T.t[2] - pre.t[2]};
                // The dot product with the unit axis is the part of the extra shift that runs
                // along it; zero means the scan moved across the axis only.
                EXPECT_NEAR(d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2], 0.0f, 1e-4f) << "scan " << i;
            }
        }
    }
}

TEST_F(RotaryMatching, MatchingTakesOutTheTablesPlacementErrors)
{
    const VelkorCalibrationData& truth = sim.Truth();
    // Shifts across the axis at 90° and 225°, an extra turn at 135°.
    orvena::test::VelkorTableError across, back, turned;
    for (int k = 0; k < 3; ++k) {
        // Columns 0 and 1 of RotMatrix are perpendicular to the axis, so mode 3 can undo these
        // shifts of 0.08 and 0.06 without a move along the axis.
        across.shift[k] = 0.08f * truth.RotMatrix[3 * k];
        back.shift[k] = -0.06f * truth.RotMatrix[3 * k + 1];
    }
    // 0.3° is about 0.0052 rad, which moves a point 10 mm from the centre of the turn by about
    // 0.05 mm.
    turned.angleDeg = 0.3f;
    const std::vector<CObjPtCloud*> scans = MakeScans(eight, 0.2f, true, {{90, across}, {225, back}, {135, turned}});
    const size_t n = scans.size();
    // The worst scan of those that only moved (90°, 225°) and the turned one (135°).
    auto offsets = [&](int mode, float& shifted, float& turnedOff) {
        std::vector<float> records(16 * n);
        CRivIROMatching matching;
        // ASSERT_EQ needs a function returning void, so the two results come back through the
        // reference parameters.
        ASSERT_EQ(matching.ComputeMatchingMatrices(scans, mode, 1, records.data()), 0) << mode;
        CORVAPtCloudFunc func;
        shifted = turnedOff = 0.0f;
        for (size_t i = 0; i < n; ++i) {
            const CORVAScanTransform T = FromRecord(matching, records.data(), i);
            CObjPtCloud moved;
            func.TransformCloud(*scans[i], moved, T.R, T.t);
            const int angle = scans[i]->m_nScanGridSize;
            if (angle == 90 || angle == 225)
                shifted = std::max(shifted, MaxOffSurface(moved));
            if (angle == 135)
                turnedOff = MaxOffSurface(moved);
        }
    };
    float shifted[4], turnedOff[4];
    for (int mode = 0; mode < 4; ++mode)
        offsets(mode, shifted[mode], turnedOff[mode]);
    // The calibration alone leaves the errors; every matching takes out the
    // shifts, and only the free one the turn.
    EXPECT_GT(shifted[0], 0.05f);
    EXPECT_GT(turnedOff[0], 0.04f);
    for (int mode = 1; mode < 4; ++mode)
        EXPECT_LT(shifted[mode], 0.02f) << mode;
    EXPECT_LT(turnedOff[1], 0.02f);
    EXPECT_GT(turnedOff[2], 0.04f);
    EXPECT_GT(turnedOff[3], 0.04f);
}

TEST_F(RotaryMatching, SingleScanFails)
{
    const std::vector<CObjPtCloud*> scans = MakeScans({45}, 0.2f, true);
    CRivIROMatching matching;
    // The value 5 marks the buffer, so a write by the failing call would show.
    std::vector<float> records(16, 5.0f);
    EXPECT_NE(matching.ComputeMatchingMatrices(scans, 1, 1, records.data()), 0);
    EXPECT_EQ(records[0], 5.0f);
}

// Runs the matching as a registered command. The registration is kept by the dispatcher, outside
// the fixture, so the destructor has to take it out again before the next test registers it.
class RotaryMatchingCommand : public orvena::test::RotaryScansTest {
protected:
    RotaryMatchingCommand() { orvena::scanners::RegisterVelkorMatchingCommands(); }
    ~RotaryMatchingCommand() override { CORVADispatcher::Unregister(VelkorRotaryMatching); }

    // Puts the command number and the selection into the document before dispatching it; Dispatch
    // must report success even when the command itself ends in Cancel or a failed matching.
    void Run(std::vector<CORVAObject*> selection)
    {
        doc.m_nCommandId = VelkorRotaryMatching;
        doc.m_nSelectionSlot = 1;
        doc.m_Selection1 = std::move(selection);
        ASSERT_TRUE(CORVADispatcher::Dispatch(doc));
    }
    std::vector<CObjPtCloud*> Matched() const
    {
        std::vector<CObjPtCloud*> found;
        for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
            if (o->GetStatus() == CRivIROMatching::ResultStatus)
                found.push_back(dynamic_cast<CObjPtCloud*>(o));
        return found;
    }
};

TEST_F(RotaryMatchingCommand, MatchesInScanOrderAndUndoes)
{
    // Selected 60, 0, 30: processed 0, 30, 60.
    const std::vector<CObjPtCloud*> scans = MakeScans({60, 0, 30}, 0.2f, true);
    // Only the scan at 30° carries bit 0, so the copies show later whether the flags follow their
    // own scan through the sorting.
    for (CObjPtCloud* scan : scans)
        scan->m_cDrawFlags = scan->m_nScanGridSize == 30 ? 1 : 0;
    // These are copies by value: the check after Undo finds the scans by name and needs data that
    // the command could not have changed.
    std::vector<CObjPtCloud> before;
    for (const CObjPtCloud* scan : scans)
        before.push_back(*scan);

    // Cancel: nothing changes.
    log.services.ui.ExpectDialog(CRivIRORotMatchingDlg::IDD, [](DialogModel& m) {
        // The dialog must open with mode 2 chosen; returning false stands for Cancel.
        EXPECT_EQ(m.GetChoice(CRivIRORotMatchingDlg::IDC_MODE_FIRST), 2);
        return false;
    });
    Run({scans[0], scans[1], scans[2]});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_TRUE(Matched().empty());
    EXPECT_NE(doc.m_Undo.GetStepLabel(), CRivIROMatching::UndoLabel);

    log.services.ui.ExpectDialog(CRivIRORotMatchingDlg::IDD, [](DialogModel& m) {
        m.SetChoice(CRivIRORotMatchingDlg::IDC_MODE_FIRST, 0);
        return true;
    });
    Run({scans[0], scans[1], scans[2]});
    EXPECT_TRUE(log.services.ui.Done());
    EXPECT_TRUE(log.Contains("nur Kameraverschiebung\n"));
    EXPECT_TRUE(log.Contains("\nMatrizen im Kamera-Links-Koordinatensystem:\n  "));
    const std::vector<CObjPtCloud*> matched = Matched();
    ASSERT_EQ(matched.size(), 3u);
    // In document order the copies follow the sorted scans.
    const int order[3] = {0, 30, 60};
    for (size_t i = 0; i < 3; ++i) {
        CObjPtCloud& copy = *matched[i];
        EXPECT_EQ(copy.m_nScanGridSize, order[i]);
        EXPECT_EQ(copy.GetName(), "Scan " + std::to_string(order[i]));
        EXPECT_EQ(copy.m_cDrawFlags & 1, order[i] == 30 ? 1 : 0);
        EXPECT_LT(MaxOffSurface(copy), 0.01f) << order[i];
    }
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), CRivIROMatching::UndoLabel);
    doc.m_Undo.Undo();
    EXPECT_TRUE(Matched().empty());
    // Counts the scans found again by name. Their first point must match exactly, so Undo has to
    // bring back the original positions as well as remove the copies.
    int back = 0;
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        auto* cloud = dynamic_cast<CObjPtCloud*>(o);
        ASSERT_NE(cloud, nullptr);
        for (const CObjPtCloud& kept : before)
            if (kept.GetName() == cloud->GetName()) {
                EXPECT_EQ(cloud->m_vPoints[0].z, kept.m_vPoints[0].z);
                ++back;
            }
    }
    EXPECT_EQ(back, 3);
}

TEST_F(RotaryMatchingCommand, FailureLeavesOnlyAnEmptyUndoStep)
{
    const std::vector<CObjPtCloud*> scans = MakeScans({0, 180}, 0.2f, true);
    // Accepts the dialog with its default mode. Two scans half a turn apart are treated as single
    // objects, which the log reports in place of a message box.
    log.services.ui.ExpectDialog(CRivIRORotMatchingDlg::IDD, [](DialogModel&) { return true; });
    Run({scans[0], scans[1]});
    EXPECT_TRUE(log.services.ui.Done());   // no message box
    EXPECT_TRUE(Matched().empty());
    EXPECT_EQ(doc.m_Undo.GetStepLabel(), CRivIROMatching::UndoLabel);
    // The step is opened before the matching fails, so its label shows although it holds nothing.
    EXPECT_TRUE(doc.m_Undo.IsEmpty());
    EXPECT_TRUE(log.Contains("JUST SINGLE OBJECTS, NO MATCHING!!!!"));
}

}   // namespace
