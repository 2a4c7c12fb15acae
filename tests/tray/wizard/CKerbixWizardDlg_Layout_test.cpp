// The tray wizard's step panels headless: template 642's control model
// (dialog units to pixels, unknown ids, the listener), every step's caption,
// shown controls, enable states and focus as a table, step 5 for a library and the user-defined material
// and step 6's shift as geometric relations that repeated calls keep, and the
// Next button's text and icons in steps 7 and 8.
#include <algorithm>

#include "tray/KerbixWizardTestSupport.h"

namespace {

using namespace orvena::test;
using Wizard = CKerbixWizardDlg;

// What a window sees of the model.
class RecordingListener final : public CKerbixWizardControls::Listener {
public:
    void OnControlShown(int id, bool shown) override { events.push_back({'s', id, shown ? 1 : 0}); }
    void OnControlMoved(int id, const KerbixRect& rect) override { events.push_back({'m', id, rect.top}); }
    void OnFocusChanged(int id) override { events.push_back({'f', id, 0}); }
    void OnControlRedraw(int id) override { events.push_back({'r', id, 0}); }
    struct Event {
        char kind;
        int id;
        int value;
        bool operator==(const Event&) const = default;
    };
    std::vector<Event> events;
};

class KerbixLayoutTest : public KerbixWizardTest {
protected:
    // A wizard at `step` on an order of the catalogue material (101) or of
    // the user-defined one, its saved rectangles captured from the template.
    Wizard& OpenAt(int step, bool userDefined = false)
    {
        Open();
        Capture();
        // The indication list decides the user-defined code; any other is a catalogue material.
        const int userCode = td.app.m_nUserDefinedMaterialCode;
        td.doc.m_Order.m_strMaterialCode = std::to_string(userDefined ? userCode : userCode + 1);
        wizard->m_nStep = step;
        wizard->ShowStep();
        return *wizard;
    }
    // As the initialisation captures them: every saved control's rectangle
    // as it stands in the template.
    void Capture()
    {
        for (size_t i = 0; i < kerbix_template::SavedRectangleIds.size(); ++i) {
            const KerbixRect r = wizard->Controls().GetRect(kerbix_template::SavedRectangleIds[i]);
            wizard->m_SavedRects[i] = {r.left, r.top, r.right, r.bottom};
        }
    }
    void Remove(const std::string& name)
    {
        td.doc.GetObjects().DeleteById(td.doc.GetObjects().FindByName(name)->GetId());
    }
    KerbixRect Rect(int id) const { return wizard->Controls().GetRect(id); }
    KerbixRect Template(int id) const { return wizard->Controls().GetTemplateRect(id); }
    bool Shown(int id) const { return wizard->Controls().IsShown(id); }
    bool Enabled(int id) const { return wizard->GetWindow()->IsControlEnabled(id); }
    // The shown controls but Back and Next, sorted.
    std::vector<int> ShownIds() const
    {
        std::vector<int> ids;
        for (const KerbixTemplateControl& c : kerbix_template::Controls())
            if (c.id != 0 && c.id != Wizard::IdBack && c.id != Wizard::IdNext && Shown(c.id))
                ids.push_back(c.id);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Pixels of `du` vertical dialog units in the default base units.
    static int Du(int du) { return du * kerbix_template::DefaultBaseUnitY / 8; }
};

// ---- the control model ---------------------------------------------------------------------------

TEST(KerbixWizardTemplate, HoldsEveryControlOnceWithinTheDialog)
{
    const auto& controls = kerbix_template::Controls();
    std::vector<int> ids;
    for (const KerbixTemplateControl& c : controls) {
        if (c.id != 0)
            ids.push_back(c.id);
        EXPECT_GE(c.x, 0) << c.id;
        EXPECT_LE(c.x + c.cx, kerbix_template::Width) << c.id;
        const bool list = c.kind == KerbixControlKind::DropList || c.kind == KerbixControlKind::SortedDropList;
        EXPECT_TRUE(list || c.y + c.cy <= kerbix_template::Height) << c.id;
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
    EXPECT_EQ(ids.size(), 232u);   // with "Show Flaws" 1996 and the notes 1997, 1998
    for (const int id : kerbix_template::SavedRectangleIds)
        EXPECT_NE(kerbix_template::Find(id), nullptr) << id;
    EXPECT_EQ(kerbix_template::SavedRectangleIndex(1826), 0);
    EXPECT_EQ(kerbix_template::SavedRectangleIndex(1939), 32);
    EXPECT_EQ(kerbix_template::SavedRectangleIndex(1664), -1);

    const KerbixTemplateControl* back = kerbix_template::Find(1663);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->kind, KerbixControlKind::IconButton);
    EXPECT_STREQ(back->text, "Back");
    const KerbixTemplateControl* notch = kerbix_template::Find(1963);
    ASSERT_NE(notch, nullptr);
    EXPECT_EQ(notch->kind, KerbixControlKind::SortedDropList);
    EXPECT_STREQ(kerbix_template::Find(1876)->text, "Diameter: ");
    EXPECT_EQ(kerbix_template::Find(1794)->kind, KerbixControlKind::MultiLineEdit);
}

TEST(KerbixWizardTemplate, ModelConvertsDialogUnitsAndIgnoresUnknownIds)
{
    CKerbixWizardControls model;
    // 80, 278, 55 x 22 in 6 x 13 base units.
    EXPECT_EQ(model.GetRect(1664), (KerbixRect{120, 452, 203, 488}));
    EXPECT_EQ(model.ClientWidth(), 213);
    EXPECT_EQ(model.ClientHeight(), 499);
    EXPECT_TRUE(model.IsShown(1795));

    RecordingListener listener;
    model.SetListener(&listener);
    model.Move(1795, {1, 2, 3, 4});
    model.Show(1795, false);
    model.Show(1795, false);   // unchanged: nothing to tell
    model.SetFocus(1820);
    model.Redraw(1664);
    model.Show(4711, true);
    model.Move(4711, {1, 2, 3, 4});
    model.SetFocus(4711);
    EXPECT_FALSE(model.IsShown(4711));
    EXPECT_EQ(model.GetRect(4711), KerbixRect{});
    EXPECT_EQ(model.GetFocus(), 1820);
    const std::vector<RecordingListener::Event> expected = {{'m', 1795, 2},
                                                            {'s', 1795, 0},
                                                            {'f', 1820, 0},
                                                            {'r', 1664, 0}};
    EXPECT_EQ(listener.events, expected);

    // Another font: every control back at its template place in the new units.
    model.SetBaseUnits(8, 16);
    EXPECT_EQ(model.GetRect(1795), (KerbixRect{42, 28, 242, 72}));
    EXPECT_FALSE(model.IsShown(1795));
    model.SetBaseUnits(0, 16);   // no font: kept
    EXPECT_EQ(model.BaseUnitX(), 8);
    model.SetListener(nullptr);
}

// ---- every step ------------------------------------------------------------------------------------

TEST_F(KerbixLayoutTest, EveryStepCaptionControlsEnableStatesAndFocus)
{
    struct Row {
        int step;
        std::vector<std::string> extra;   // objects beyond the earlier steps' results
        bool withoutImport;               // "ImportedModel" removed
        int curveCount;
        std::string caption;
        bool back;
        bool next;
        std::vector<int> shown;
        int focus;
    };
    const std::vector<int> orderData = {1783, 1784, 1785, 1786, 1787, 1788, 1789, 1790,
                                        1791, 1792, 1793, 1794, 1796, 1801, 1842, 1846};
    // Both groups and the library material's note.
    const std::vector<int> design = {1767, 1768, 1769, 1770, 1771, 1772, 1773, 1774,
                                     1775, 1776, 1798, 1799, 1800, 1804, 1826, 1997};
    const std::vector<Row> rows = {
        {0, {}, false, 0, "Step 1/9", false, true, orderData, 1784},
        {1, {}, false, 0, "Step 2/9", true, true, {1795}, 1795},
        {1, {}, true, 0, "Step 2/9", true, false, {1795}, 1795},
        {2, {}, false, 0, "Step 3/9", true, true, {1820}, 1820},
        {3, {}, false, 0, "Step 4/9", true, true, {1822, 1823, 1824, 1966}, 1822},
        {3, {"ImpCyl"}, false, 0, "Step 4/9", true, true, {1822, 1823, 1824, 1966, 1989, 1993}, 1822},
        // Row 4 without a curve: no contour either.
        {4, {}, false, 0, "Step 5/9", true, false, {1817, 1818, 1819, 1825}, 1817},
        {4, {}, false, 1, "Step 5/9", true, true, {1817, 1818, 1819, 1825, 1937, 1938}, 1817},
        {5, {}, false, 0, "Step 6/9", true, true, design, 1826},
        {6, {}, false, 0, "Step 7/9", true, true, {1828, 1829, 1998}, 1828},
        {6, {"Attachment"}, false, 0, "Step 7/9", true, true, {1828, 1829, 1880, 1998, 33722}, 1828},
        {7, {}, false, 0, "Step 8/9", true, true, {1830, 1831, 1832, 1833, 1840}, 1830},
        {7, {}, true, 0, "Step 8/9", false, true, {1830, 1831, 1832, 1833, 1840}, 1830},
        {8, {}, false, 0, "Step 9/9", true, true, {1836, 1837}, 1837},
        {8, {}, true, 0, "Step 9/9", false, true, {1836, 1837}, 1837},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << "step " << row.step << " row " << (&row - rows.data()));
        td.doc.GetObjects().DeleteAll();
        AddResultsBefore(row.step);
        if (row.step == 4 && row.curveCount == 0)
            Remove("TrayBoundaryCurve");
        for (const std::string& name : row.extra)
            AddMesh(name);
        if (row.withoutImport)
            Remove("ImportedModel");
        OpenAt(row.step);
        wizard->m_nCurveCount = row.curveCount;
        wizard->ShowStep();
        EXPECT_EQ(wizard->GetWindow()->GetCaption(), row.caption);
        EXPECT_EQ(Enabled(Wizard::IdBack), row.back);
        EXPECT_EQ(Enabled(Wizard::IdNext), row.next);
        std::vector<int> shown = row.shown;
        std::sort(shown.begin(), shown.end());
        EXPECT_EQ(ShownIds(), shown);
        EXPECT_EQ(wizard->Controls().GetFocus(), row.focus);
        EXPECT_FALSE(Shown(1835));
        EXPECT_TRUE(Shown(Wizard::IdBack));
        EXPECT_TRUE(Shown(Wizard::IdNext));
        EXPECT_EQ(wizard->m_pHighlighted, nullptr);
        CloseWithoutQuestion();
    }
}

TEST_F(KerbixLayoutTest, NextLooksLikeFinishOnlyInTheLastStep)
{
    AddResultsBefore(8);
    OpenAt(8);
    EXPECT_EQ(wizard->GetControlText(Wizard::IdNext), "Finish");
    EXPECT_EQ(wizard->m_nNextIcon, Wizard::FinishIcon);
    EXPECT_EQ(wizard->m_nNextIconPressed, Wizard::FinishIconPressed);
    EXPECT_EQ(wizard->m_nNextIconPlacement, 1);
    // Step 8 leaves Next's enable state as it was.
    wizard->EnablePanelControl(Wizard::IdNext, false);
    wizard->ShowStep();
    EXPECT_FALSE(Enabled(Wizard::IdNext));

    wizard->OnBack();
    EXPECT_EQ(wizard->m_nStep, 7);
    EXPECT_EQ(wizard->GetControlText(Wizard::IdNext), "Next");
    EXPECT_EQ(wizard->m_nNextIcon, Wizard::NextIcon);
    EXPECT_EQ(wizard->m_nNextIconPressed, Wizard::NextIconPressed);
    EXPECT_TRUE(Enabled(Wizard::IdNext));

    // Steps 0 to 6 leave the text alone.
    wizard->SetPanelText(Wizard::IdNext, "as left");
    for (int step = 0; step <= 6; ++step) {
        wizard->m_nStep = step;
        wizard->ShowStep();
        EXPECT_EQ(wizard->GetControlText(Wizard::IdNext), "as left") << step;
    }
}

// ---- step 5, design --------------------------------------------------------------------------------

TEST_F(KerbixLayoutTest, DesignStepUserDefinedShowsBothGroupsAtTheirTemplatePlaces)
{
    AddResultsBefore(5);
    OpenAt(5, true);
    for (const int id : {1767, 1768, 1769, 1770, 1771, 1772, 1773, 1774, 1775, 1776, 1798, 1799, 1800, 1804, 1826}) {
        EXPECT_TRUE(Shown(id)) << id;
        EXPECT_EQ(Rect(id), Template(id)) << id;
    }
    for (const int id : {1777, 1778, 1779, 1805, 1869, 1827})
        EXPECT_FALSE(Shown(id)) << id;
    EXPECT_EQ(wizard->m_nEdgeThinningShift, 0);
    // No local area: the local spacer row is there but disabled.
    for (const int id : {1775, 1776, 1800})
        EXPECT_FALSE(Enabled(id)) << id;

    Add(Curve(5), "TrayLocBoundaryCurve");
    wizard->ShowStep();
    for (const int id : {1775, 1776, 1800})
        EXPECT_TRUE(Enabled(id)) << id;
}

// A library material keeps both groups where the user-defined one has them:
// its values in view but fixed, the local spacer typed for a local area as
// before, and a note under the groups that names the indication which makes
// them editable and offers the bite rim. A Local Edge Thinning opened and
// ended leaves the library's values fixed.
TEST_F(KerbixLayoutTest, DesignStepCatalogueShowsTheLibraryValuesFixedWithANote)
{
    for (const bool local : {false, true}) {
        SCOPED_TRACE(local ? "with a local area" : "without a local area");
        td.doc.GetObjects().DeleteAll();
        AddResultsBefore(5);
        if (local)
            Add(Curve(5), "TrayLocBoundaryCurve");
        OpenAt(5);
        for (const int id :
             {1767, 1768, 1769, 1770, 1771, 1772, 1773, 1774, 1775, 1776, 1798, 1799, 1800, 1804, 1826}) {
            EXPECT_TRUE(Shown(id)) << id;
            EXPECT_EQ(Rect(id), Template(id)) << id;
        }
        EXPECT_EQ(wizard->m_nEdgeThinningShift, 0);
        for (const int id : {Wizard::IdThickness, Wizard::IdEdgeThickness, Wizard::IdSpacer})
            EXPECT_FALSE(Enabled(id)) << id;
        for (const int id : {1775, 1776, 1800})
            EXPECT_EQ(Enabled(id), local) << id;
        ASSERT_TRUE(Shown(Wizard::IdDesignNote));
        EXPECT_EQ(
            wizard->GetControlText(Wizard::IdDesignNote),
            "The library material sets these values. With the indication \"*\xC2\xA0User-defined\xC2\xA0*\" (step 1/9) "
            "they can be changed, and step 7/9 offers the bite rim.");
        // The note lies under both groups and the Local Edge Thinning group,
        // above "Show Flaws", inside the panel.
        const KerbixRect note = Rect(Wizard::IdDesignNote);
        EXPECT_GT(note.top, Rect(1774).bottom);
        EXPECT_GT(note.top, wizard->SavedRect(1777).bottom);
        EXPECT_LT(note.bottom, Rect(Wizard::IdShowFlaws).top);
        EXPECT_LE(note.right, wizard->Controls().ClientWidth());
        CloseWithoutQuestion();
    }
    // The user-defined material: the same places, editable, without the note.
    td.doc.GetObjects().DeleteAll();
    AddResultsBefore(5);
    OpenAt(5, true);
    for (const int id : {Wizard::IdThickness, Wizard::IdEdgeThickness, Wizard::IdSpacer})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_FALSE(Shown(Wizard::IdDesignNote));
}

// ---- step 6, attachments ---------------------------------------------------------------------------

TEST_F(KerbixLayoutTest, AttachmentStepCatalogueMovesStopsAndSubPanelsUp)
{
    AddResultsBefore(6);
    OpenAt(6);
    EXPECT_EQ(Rect(1829), Rect(1841));
    EXPECT_FALSE(Shown(1841));
    const int d = Rect(1841).top - wizard->SavedRect(1829).top;
    EXPECT_NEAR(d, -Du(25), 1);
    for (int id = 1870; id <= 1879; ++id) {
        EXPECT_EQ(Rect(id), wizard->SavedRect(id).Offset(0, d)) << id;
        EXPECT_FALSE(Shown(id)) << id;
    }
    for (const int id : {33722, 1880, 1939})
        EXPECT_EQ(Rect(id), wizard->SavedRect(id).Offset(0, d)) << id;
    // Repeated calls agree.
    wizard->ShowStep();
    EXPECT_EQ(Rect(1870), wizard->SavedRect(1870).Offset(0, d));
    EXPECT_EQ(Rect(1829), Rect(1841));
    // Where the bite rim went, under every sub-panel of the step.
    ASSERT_TRUE(Shown(Wizard::IdRimNote));
    EXPECT_EQ(
        wizard->GetControlText(Wizard::IdRimNote),
        "A bite rim needs the indication \"*\xC2\xA0User-defined\xC2\xA0*\" (step 1/9); the library materials have "
        "none.");
    for (const int id : {1870, 1875, 33722})
        EXPECT_GT(Rect(Wizard::IdRimNote).top, Rect(id).bottom) << id;
    EXPECT_LT(Rect(Wizard::IdRimNote).bottom, Rect(Wizard::IdShowFlaws).top);
}

TEST_F(KerbixLayoutTest, AttachmentStepUserDefinedOffersTheRimOnceThereIsAPlane)
{
    AddResultsBefore(6);
    OpenAt(6, true);
    EXPECT_TRUE(Shown(1841));
    EXPECT_FALSE(Enabled(1841));
    // The greyed button says why.
    EXPECT_EQ(wizard->GetWindow()->GetItemToolTip(1841),
              "Define the occlusal plane first (step 5/9, \"Define Occlusal Plane\"): the bite rim stands on it.");
    EXPECT_EQ(Rect(1829), wizard->SavedRect(1829));
    for (const int id : {1870, 1875, 1879, 33722, 1880, 1939})
        EXPECT_EQ(Rect(id), wizard->SavedRect(id)) << id;
    AddMesh("OccPlane");
    wizard->ShowStep();
    EXPECT_TRUE(Enabled(1841));
    EXPECT_EQ(wizard->GetWindow()->GetItemToolTip(1841), "");
    EXPECT_EQ(ShownIds(), (std::vector<int>{1828, 1829, 1841}));
}

TEST_F(KerbixLayoutTest, ListenerFollowsTheSteps)
{
    AddResultsBefore(3);
    OpenAt(2);
    RecordingListener listener;
    wizard->Controls().SetListener(&listener);
    wizard->m_nStep = 3;
    wizard->ShowStep();
    const auto& e = listener.events;
    EXPECT_NE(std::find(e.begin(), e.end(), RecordingListener::Event{'s', 1820, 0}), e.end());
    EXPECT_NE(std::find(e.begin(), e.end(), RecordingListener::Event{'s', 1822, 1}), e.end());
    EXPECT_EQ(e.back(), (RecordingListener::Event{'f', 1822, 0}));
    wizard->Controls().SetListener(nullptr);
}

// ---- step 1, the job's scan --------------------------------------------------------------------------

TEST_F(KerbixLayoutTest, ImportStepOfAJobFileOrderImportsItsScanUntilAModelExists)
{
    Open();
    wizard->m_bOpenedAtStartUp = true;
    const std::string missing = (folder / "missing.stl").string();
    td.app.m_JobRecord.m_ScanPaths = {missing};
    // Each entry into step 1 tries again while the scan cannot be read; Next stays disabled.
    for (int attempt = 0; attempt < 2; ++attempt) {
        ui.ExpectMessage("Unable to load " + missing + "!\nCannot open " + missing);
        wizard->m_nStep = 1;
        wizard->ShowStep();
        EXPECT_TRUE(ui.Done()) << attempt;
        EXPECT_FALSE(Has("ImportedModel"));
        EXPECT_FALSE(Enabled(Wizard::IdNext));
        EXPECT_TRUE(Shown(1795));
    }
    // With a model there, step 1 imports nothing and allows Next.
    AddMesh("ImportedModel");
    wizard->ShowStep();
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);
    EXPECT_TRUE(Enabled(Wizard::IdNext));
}

}   // namespace
