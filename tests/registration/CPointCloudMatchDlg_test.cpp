// The older "Match Pointclouds" dialog on a stand-in matcher: the indexed
// clouds offered, the sequence and the fields it fills, "Circular:" from the
// third cloud, the ranges OK checks, and what OK hands on; then OK with the
// matcher installed at start-up, on two shifted patches.

#include "registration/alignment/CPointCloudMatchDlg.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "objects/CObjPointCloud.h"
#include "objects/CObjPtCloud.h"
#include "platform/DialogModel.h"
#include "registration/alignment/PointCloudMatcherInstall.h"
#include "support/MatchScans.h"
#include "support/ToolTestSupport.h"

namespace {

using Dlg = CPointCloudMatchDlg;

struct Call {
    std::vector<int32_t> sequence;
    int32_t samples = 0;
    float hoppe = 0.0f, search = 0.0f;
    bool circular = false;
    int32_t planes = 0;
};

class PointCloudMatchTest : public ::testing::Test {
public:
    void SetUp() override
    {
        // The matcher is set on the dialog class, not on one dialog, so it is in place before a
        // test constructs its Dlg. The lambda captures this fixture and only records its
        // arguments, so no matching takes place.
        Dlg::SetMatcher([this](const std::vector<int32_t>& sequence, int32_t samples, float hoppe, float search,
                               bool circular, int32_t planes) {
            calls.push_back({sequence, samples, hoppe, search, circular, planes});
            return 0;
        });
        td.app.m_Settings.m_nSelectFrame = 1;
        // Creation order matters: scans[0] to scans[2] are Scan A to Scan C, and the tests expect
        // the dialog's list in that same order.
        for (const char* name : {"Scan A", "Scan B", "Scan C"}) {
            auto* indexed = new CObjPointCloud(0, 1);
            indexed->AddNewPoint(0.0f, 0.0f, 0.0f);
            td.doc.AddObject(nullptr, indexed, 0);
            indexed->SetName(name);
            scans.push_back(indexed);
        }
        // A cloud of the other class, present so that the expected list size of three shows it is
        // left out.
        auto* plain = new CObjPtCloud;
        td.doc.AddObject(nullptr, plain, 0);
        plain->SetName("Plain cloud");
    }
    // The installed lambda holds a pointer to this fixture, which is destroyed after each test;
    // left in place, it would dangle.
    void TearDown() override { Dlg::SetMatcher(nullptr); }

    orvena::test::ToolDocument td;
    std::vector<CORVAObject*> scans;
    std::vector<Call> calls;
};

// Clouds are chosen in the order 2, 0, 1, which differs from list order, so a sequence handed on
// in list order would fail.
TEST_F(PointCloudMatchTest, TheSequenceFillsTheFieldsAndOkHandsItOn)
{
    Dlg dlg;
    dlg.OnInitDialog();
    ASSERT_EQ(dlg.m_vClouds.size(), 3u);
    for (size_t i = 0; i < 3; ++i)
        EXPECT_EQ(dlg.m_vClouds[i].id, static_cast<int32_t>(scans[i]->GetId()));
    EXPECT_FALSE(dlg.m_bFieldsEnabled);
    EXPECT_FALSE(dlg.m_bCircularEnabled);
    EXPECT_EQ(dlg.m_nCircular, 0);

    // The argument is an index into m_vClouds, while the label counts from one in order of choice:
    // index 2 becomes entry "(1)".
    dlg.OnCloudChosen(2);
    EXPECT_TRUE(dlg.m_bFieldsEnabled);
    EXPECT_EQ(td.views.selected, std::vector<uint32_t>{static_cast<uint32_t>(scans[2]->GetId())});
    EXPECT_EQ(dlg.m_vSequence.at(0).text, "(1): " + scans[2]->GetDisplayName());
    EXPECT_EQ(dlg.m_strSamples, "500");
    EXPECT_EQ(dlg.m_strHoppe, "4.500000");
    EXPECT_EQ(dlg.m_strSearch, "10.000000");
    EXPECT_EQ(dlg.m_strPlanes, "5");
    // A typed value stays when further clouds are chosen.
    dlg.m_strSamples = "800";
    dlg.OnCloudChosen(0);
    EXPECT_FALSE(dlg.m_bCircularEnabled);
    EXPECT_EQ(dlg.m_strSamples, "800");
    dlg.OnCloudChosen(1);
    EXPECT_TRUE(dlg.m_bCircularEnabled);
    EXPECT_EQ(dlg.m_nCircular, 1);
    EXPECT_EQ(dlg.m_vSequence.at(2).text, "(3): " + scans[1]->GetDisplayName());

    ASSERT_TRUE(dlg.OnOK());
    EXPECT_TRUE(dlg.m_bClosed);
    ASSERT_EQ(calls.size(), 1u);
    const Call& c = calls[0];
    // The matcher receives object ids in order of choice, not list indices.
    EXPECT_EQ(c.sequence,
              (std::vector<int32_t>{static_cast<int32_t>(scans[2]->GetId()), static_cast<int32_t>(scans[0]->GetId()),
                                    static_cast<int32_t>(scans[1]->GetId())}));
    EXPECT_EQ(c.samples, 800);
    EXPECT_FLOAT_EQ(c.hoppe, 4.5f);
    EXPECT_FLOAT_EQ(c.search, 10.0f);
    EXPECT_TRUE(c.circular);
    EXPECT_EQ(c.planes, 5);
    dlg.PostNcDestroy();
    EXPECT_TRUE(td.views.selected.empty());
    EXPECT_GT(td.views.updates, 0);
}

TEST_F(PointCloudMatchTest, OkRefusesFieldsOutOfRangeOrWithoutNumbers)
{
    struct Case {
        // A pointer to member lets each row name the one text field it spoils.
        std::string Dlg::*field;
        const char* text;
        const char* message;
    };
    const char* notNumeric = orvena::platform::NotNumericMessage;
    // Several rows sit just outside a limit: 9 samples against a minimum of 10, and 0 and 101
    // planes around the range 1 to 100.
    const Case cases[] = {
        {&Dlg::m_strHoppe, "-1", "Please enter a number between 0.000 and 100000000.000"},
        {&Dlg::m_strSearch, "200000000", "Please enter a number between 0.000 and 100000000.000"},
        {&Dlg::m_strSamples, "9", "Please enter a number between 10.000 and 99999999.000"},
        {&Dlg::m_strPlanes, "0", "Please enter a number between 1.000 and 100.000"},
        {&Dlg::m_strPlanes, "101", "Please enter a number between 1.000 and 100.000"},
        {&Dlg::m_strSamples, "many", notNumeric},
        {&Dlg::m_strHoppe, "", notNumeric},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + " for '" + c.text + "'");
        // A fresh dialog for each row keeps the other fields at their defaults, so only the
        // spoiled one can cause the refusal.
        Dlg dlg;
        dlg.OnInitDialog();
        dlg.OnCloudChosen(0);
        // This has to follow the first choice of a cloud, because that choice fills the fields.
        dlg.*c.field = c.text;
        // The message is registered before OnOK runs, and Done() then confirms that it was shown.
        td.services.ui.ExpectMessage(c.message);
        EXPECT_FALSE(dlg.OnOK());
        EXPECT_TRUE(td.services.ui.Done());
        EXPECT_FALSE(dlg.m_bClosed);
    }
    EXPECT_TRUE(calls.empty());
}

TEST(PointCloudMatchWithTheMatcher, OkMatchesTheSequenceIntoMatchedCopies)
{
    orvena::test::ToolDocument td;
    orvena::registration::InstallPointCloudMatcher();
    const orvena::test::ScanPoints truth[2] = {orvena::test::MakeBumpyPatch(0.0f, 0.0f, 0.0f, 0.0f),
                                               orvena::test::MakeBumpyPatch(1.5f, 1.0f, 0.1f, 0.06f)};
    // Only the second scan is displaced. The translation alone has length about 0.164, roughly
    // eight times the 0.02 allowed at the end, so leaving the scan where it was should not pass.
    orvena::test::Perturbation motion;
    motion.axis = {0.0f, 0.0f, 1.0f};
    motion.angle = 0.01f;
    motion.centre = {6.5f, 6.0f, 0.0f};
    motion.translation = {0.1f, -0.12f, 0.05f};
    for (int k = 0; k < 2; ++k) {
        auto* cloud = new CObjPointCloud(0, 1);
        for (const auto& p : truth[k]) {
            const auto q = k == 1 ? motion.Apply(p) : p;
            cloud->AddNewPoint(q[0], q[1], q[2]);
        }
        cloud->ComputeBoundingBox();
        td.doc.AddObject(nullptr, cloud, 0);
        cloud->SetName(k == 0 ? "Scan A" : "Scan B");
    }
    Dlg dlg;
    dlg.OnInitDialog();
    dlg.OnCloudChosen(0);
    dlg.OnCloudChosen(1);
    ASSERT_TRUE(dlg.OnOK());
    Dlg::SetMatcher(nullptr);
    EXPECT_EQ(dlg.m_nResult, 0);
    std::vector<CORVAObject*> matched;
    // Results are looked up by status rather than through the dialog; matched[1] is taken as the
    // second scan, and the name check below confirms it.
    td.doc.GetObjects().CollectByStatus("Matched", matched);
    ASSERT_EQ(matched.size(), 2u);
    auto* moved = dynamic_cast<CObjPointCloud*>(matched[1]);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->GetName(), "Scan B");
    orvena::test::ScanPoints points;
    for (int i = 0; i < moved->GetNumPoints(); ++i) {
        std::array<float, 3> p{};
        moved->GetPoint(i)->GetCoords(p[0], p[1], p[2]);
        points.push_back(p);
    }
    // The comparison is with the patch before the motion was applied, so a small distance means
    // the matching undid the displacement.
    EXPECT_LT(orvena::test::RmsDistance(points, truth[1]), 0.02);
    EXPECT_EQ(td.doc.m_Undo.GetStepLabel(), "Matching");
}

}   // namespace
