// "Set Pixelsize": the edit's and the slider's rules through the document's
// point-size command, and where the dialog opens.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectTestSupport.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAPixelSizeDlg.h"
#include "objects/document/CORVAViewSet.h"
#include "platform/testing/TestDoubles.h"

namespace {

using D = CORVAPixelSizeDlg;
using orvena::platform::DialogModel;

class CountingViews : public CORVAViewSet {
public:
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

// Types the text into the edit as the window would and returns what the
// dialog then shows in both controls.
std::pair<std::string, int> Type(DialogModel& m, const std::string& text)
{
    auto field = m.Field(D::IDC_EDIT);
    field.text = text;
    m.Field(D::IDC_EDIT).onChange(field);
    return {m.GetText(D::IDC_EDIT), m.GetInt(D::IDC_SLIDER)};
}

TEST(CORVAPixelSizeDlg, TheEditTakesOnlySizesFromOneToTen)
{
    orvena::platform::testing::TestServices services;
    CORVADoc doc;
    CountingViews views;
    doc.SetViewSet(&views);
    auto* a = new orvena::test::TestObject(kindPtCloud);
    doc.AddObject(nullptr, a, 0);
    a->SetPointSize(3.0f);
    services.ui.ExpectDialog(D::IDD, [&](DialogModel& m) {
        EXPECT_EQ(m.Title(), "Set Pixelsize");
        EXPECT_EQ(m.GetText(D::IDC_EDIT), "3");
        EXPECT_EQ(m.GetInt(D::IDC_SLIDER), 3);
        for (const std::string typed : {"0", "11", "x", "", "-4"}) {
            EXPECT_EQ(Type(m, typed), (std::pair<std::string, int>{"3", 3})) << typed;
            EXPECT_EQ(a->GetPointSize(), 3.0f);
        }
        EXPECT_TRUE(views.hints.empty());
        EXPECT_EQ(Type(m, "7"), (std::pair<std::string, int>{"7", 7}));
        EXPECT_EQ(a->GetPointSize(), 7.0f);
        EXPECT_EQ(Type(m, "7"), (std::pair<std::string, int>{"7", 7}));   // equal: nothing applied
        EXPECT_EQ(views.hints, std::vector<int>{1});
        EXPECT_EQ(Type(m, "z"), (std::pair<std::string, int>{"7", 7}));   // the size now current

        // The slider shows its position in the edit.
        auto slider = m.Field(D::IDC_SLIDER);
        slider.number = 2;
        m.Field(D::IDC_SLIDER).onChange(slider);
        EXPECT_EQ(m.GetText(D::IDC_EDIT), "2");
        EXPECT_EQ(a->GetPointSize(), 2.0f);
        return true;
    });
    doc.ChooseObjectsPixelSize({a});
    EXPECT_EQ(a->GetPointSize(), 2.0f);
    EXPECT_EQ(views.hints, (std::vector<int>{1, 1}));
    EXPECT_TRUE(services.ui.Done());
}

TEST(CORVAPixelSizeDlg, OpensAtTheMainWindowsRightEdgeAboveTheView)
{
    const D::Point at = D::Placement(1280, 60, 200);
    EXPECT_EQ(at.x, 1280 - 3 - 200);
    EXPECT_EQ(at.y, 59);
}

}   // namespace
