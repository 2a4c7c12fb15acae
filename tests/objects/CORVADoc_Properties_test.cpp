// Collectors, named-object lookups and the property dialogs of the document.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ObjectTestSupport.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAViewSet.h"
#include "objects/document/CORVAWorkflowState.h"
#include "objects/document/DocumentDialogs.h"
#include "platform/StandardDialogs.h"
#include "platform/testing/TestDoubles.h"

namespace {

using orvena::platform::DialogModel;
using orvena::platform::testing::TestServices;
using orvena::test::TestObject;
namespace dlg = orvena::document::dlg;

// Adds an object through the document, which then owns it, and returns it for further changes.
TestObject* Add(CORVADoc& doc, int kind, const std::string& name, const std::string& status = "", int visible = 1,
                int locked = 0)
{
    auto* p = new TestObject(kind, dispMeshDefault);
    doc.AddObject(nullptr, p, 0);
    // The properties are set after the adding because AddObject without a source switches the
    // object to visible, which would undo a visible flag of 0.
    p->SetName(name);
    p->SetStatus(status);
    p->SetVisible(visible);
    p->m_nLockFlag = locked;
    return p;
}

// Keeps the order of the collected objects, so the comparisons check list order too.
std::vector<std::string> Names(const std::vector<CORVAObject*>& objects)
{
    std::vector<std::string> names;
    for (const CORVAObject* p : objects)
        names.push_back(p->GetName());
    return names;
}

// Stands in for the workflow dialog; a test moves it to a step by writing the field directly.
class Wizard : public CORVAWorkflowState {
public:
    int GetCurrentStep() const override { return step; }
    int step = 0;
};

// Records the hint of each view update, so a test can check both how many there were and their
// values.
class CountingViews : public CORVAViewSet {
public:
    void UpdateAllViews(int hint) override { hints.push_back(hint); }
    std::vector<int> hints;
};

TEST(CORVADocCollect, KindListsAndLockedObjects)
{
    // The five objects mix kinds with hidden and locked states, since the collectors below differ
    // in which of these they let through.
    CORVADoc doc;
    Add(doc, kindTriMesh, "mesh");
    Add(doc, kindPtCloud, "lockedCloud", "", 1, 1);
    Add(doc, kindLine, "hiddenLine", "", 0);
    Add(doc, kindPointCloud, "cloud");
    Add(doc, kindPlane, "lockedPlane", "", 0, 1);

    struct Case {
        std::vector<int> kinds;
        std::vector<std::string> expected;
    };
    // A listed kind includes locked objects, the wildcard never does.
    const Case cases[] = {{{-1}, {"mesh", "hiddenLine", "cloud"}},
                          {{1, 17}, {"lockedCloud", "cloud"}},
                          {{4}, {"lockedPlane"}},
                          {{15}, {}}};
    for (const Case& c : cases) {
        std::vector<CORVAObject*> out;
        EXPECT_EQ(doc.CollectObjects(c.kinds, out), static_cast<int>(c.expected.size()));
        EXPECT_EQ(Names(out), c.expected);
    }
    // The enabling test counts no locked object at all.
    EXPECT_TRUE(doc.HasUnlockedObjectsOfKinds({-1}));
    EXPECT_FALSE(doc.HasUnlockedObjectsOfKinds({4}));
    EXPECT_TRUE(doc.HasUnlockedObjectsOfKinds({1, 17}));

    // Id 0 is the mesh, the first object added. With it excluded and the locked objects dropped by
    // the wildcard, the hidden line and the cloud remain.
    std::vector<CORVAObject*> excluded{doc.m_Objects.FindById(0)};
    std::vector<CORVAObject*> out;
    doc.CollectObjects({-1}, out, &excluded);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"hiddenLine", "cloud"}));

    out.clear();
    // The wildcard lets locked objects through here, unlike in CollectObjects. The hidden line and
    // the hidden plane drop out.
    EXPECT_EQ(doc.CollectVisibleObjects({-1}, out), 3);   // locked ones included
    EXPECT_EQ(Names(out), (std::vector<std::string>{"mesh", "lockedCloud", "cloud"}));
    out.clear();
    // Covers both cloud kinds and includes the locked one.
    doc.CollectClouds(out);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"lockedCloud", "cloud"}));
    out.clear();
    // Line and plane count as primitives, whether hidden or locked.
    doc.CollectPrimitives(out);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"hiddenLine", "lockedPlane"}));
    out.clear();
    // The plane is collected but the mesh is not, so a mesh does not count as a surface here.
    doc.CollectSurfaces(out);
    EXPECT_EQ(Names(out), std::vector<std::string>{"lockedPlane"});
}

TEST(CORVADocCollect, VisibilityAndDisplayModeCollectors)
{
    CORVADoc doc;
    Add(doc, kindTriMesh, "shown");
    Add(doc, kindTriMesh, "hidden", "", 0);
    // Differs from the object before it in name alone, yet the collector for hidden objects leaves
    // it out.
    Add(doc, kindTriMesh, "RetentionOffset", "", 0);
    Add(doc, kindTriMesh, "flat")->SetDisplayMode(dispShaded);
    std::vector<CORVAObject*> out;
    doc.CollectObjectsByVisibility({-1}, out, 0);
    EXPECT_EQ(Names(out), std::vector<std::string>{"hidden"});
    out.clear();
    doc.CollectObjectsByVisibility({-1}, out, 1);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"shown", "flat"}));
    out.clear();
    // Collects the objects that are not yet in the given mode: the one already set to dispShaded
    // is missing from the result. Visibility plays no part, and RetentionOffset is included this
    // time.
    doc.CollectObjectsByDisplayMode({15, 2, 0}, out, dispShaded);
    EXPECT_EQ(Names(out), (std::vector<std::string>{"shown", "hidden", "RetentionOffset"}));
}

TEST(CORVADocCollect, StoreSelectionFillsTheSlot)
{
    CORVADoc doc;
    CORVAObject* a = Add(doc, kindTriMesh, "a");
    CORVAObject* b = Add(doc, kindTriMesh, "b");
    for (int slot : {1, 2, 3}) {
        // The slot number decides which selection StoreSelection writes; slots 1 to 3 exist.
        doc.m_nSelectionSlot = slot;
        doc.StoreSelection({a, b});
        // Asserted because the next line dereferences the pointer.
        ASSERT_NE(doc.GetSelection(slot), nullptr);
        EXPECT_EQ(*doc.GetSelection(slot), (std::vector<CORVAObject*>{a, b}));
    }
    doc.m_nSelectionSlot = 1;
    // Storing again replaces the old content of the slot instead of adding to it.
    doc.StoreSelection({b});
    EXPECT_EQ(doc.m_Selection1, std::vector<CORVAObject*>{b});
    // Slot 4 does not exist, so the call leaves the first selection as it was.
    doc.m_nSelectionSlot = 4;
    doc.StoreSelection({a});
    EXPECT_EQ(doc.m_Selection1, std::vector<CORVAObject*>{b});
}

TEST(CORVADocLookups, NamedObjectsOfTheOrder)
{
    CORVADoc doc;
    CORVAObject* fixed = Add(doc, kindTriMesh, "FixedModel");
    CORVAObject* work = Add(doc, kindTriMesh, "WorkModel");
    CORVAObject* merged = Add(doc, kindTriMesh, "MergedTray");
    CORVAObject* initial = Add(doc, kindTriMesh, "InitialTray");
    Add(doc, kindTriMesh, "ImportedModel");

    // Without a GingivaModel both forms return FixedModel.
    EXPECT_EQ(doc.FindFixedModel(true), fixed);
    EXPECT_EQ(doc.FindFixedModel(false), fixed);
    // With true, an unlocked GingivaModel takes precedence over FixedModel; with false it is not
    // considered. Locking it below brings FixedModel back for true as well.
    CORVAObject* gingiva = Add(doc, kindTriMesh, "GingivaModel");
    EXPECT_EQ(doc.FindFixedModel(true), gingiva);
    EXPECT_EQ(doc.FindFixedModel(false), fixed);
    gingiva->m_nLockFlag = 1;
    EXPECT_EQ(doc.FindFixedModel(true), fixed);
    EXPECT_EQ(doc.m_Objects.FindByName("ImportedModel")->GetId(), 4);

    // With no workflow dialog set, the work model and the merged tray are found without regard to
    // a step.
    EXPECT_EQ(doc.FindWorkModel(), work);
    EXPECT_EQ(doc.FindTrayObject(), merged);

    Wizard wizard;
    // From here on the lookups depend on the wizard's step.
    doc.m_pWorkflowDlg = &wizard;
    struct Case {
        int step;
        CORVAObject* workModel;
        CORVAObject* tray;
    };
    // The work model is found from step 4 on. The tray is InitialTray at step 6 and MergedTray at
    // steps 7 and 8; earlier steps and -1 give null.
    const Case cases[] = {{0, nullptr, nullptr}, {3, nullptr, nullptr}, {4, work, nullptr}, {5, work, nullptr},
                          {6, work, initial},    {7, work, merged},     {8, work, merged},  {-1, nullptr, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        wizard.step = c.step;
        EXPECT_EQ(doc.FindWorkModel(), c.workModel);
        EXPECT_EQ(doc.FindTrayObject(), c.tray);
    }
    doc.m_pWorkflowDlg = nullptr;
    // InitialTray is still in the list, but without a wizard it does not replace the missing
    // MergedTray.
    doc.m_Objects.DeleteById(merged->GetId());
    EXPECT_EQ(doc.FindTrayObject(), nullptr);
}

TEST(CORVADocLookups, FindMatchingObjectsComparesLowerCaseStatus)
{
    CORVADoc doc;
    CORVAObject* a = Add(doc, kindTriMesh, "Tooth11");
    CORVAObject* b = Add(doc, kindTriMesh, "Tooth12");
    // Shares name and kind with the wanted partner; its status alone rules it out.
    Add(doc, kindLine, "Tooth11", "Other");
    CORVAObject* axisA = Add(doc, kindLine, "Tooth11", "Axis");
    CORVAObject* axisB = Add(doc, kindLine, "Tooth12", "axis");
    // Starts with an entry to show that the call clears the vector rather than appending to it.
    std::vector<CORVAObject*> out{a};
    // For each given object the search looks for one of a listed kind with the same name whose
    // lower-cased status equals the argument. Axis and axis both match, and the partners come back
    // in the order of the given objects.
    EXPECT_TRUE(doc.FindMatchingObjects({5}, {a, b}, out, "axis"));
    EXPECT_EQ(out, (std::vector<CORVAObject*>{axisA, axisB}));
    // An argument with capitals never matches.
    EXPECT_FALSE(doc.FindMatchingObjects({5}, {a, b}, out, "Axis"));
    EXPECT_TRUE(out.empty());
    // A partner missing for one given object: false, the others still found.
    axisA->m_nLockFlag = 1;
    EXPECT_TRUE(doc.FindMatchingObjects({5}, {a}, out, "axis"));   // listed kinds include locked ones
    // The wildcard skips the locked axis of the first object, so only the second finds its
    // partner.
    EXPECT_FALSE(doc.FindMatchingObjects({-1}, {a, b}, out, "axis"));
    EXPECT_EQ(out, std::vector<CORVAObject*>{axisB});
}

TEST(CORVADocLookups, CastObjectsDisplayMode)
{
    CORVADoc doc;
    CORVAObject* cast = Add(doc, kindTriMesh, "FinalConstruction", "CastConst");
    // Carries the same status as the first object but is locked, so its display mode must stay as
    // it was created.
    CORVAObject* lockedCast = Add(doc, kindTriMesh, "Part", "CastConst", 1, 1);
    // Has no status and is picked out by its name.
    CORVAObject* offset = Add(doc, kindTriMesh, "RetentionOffset");
    CORVAObject* other = Add(doc, kindTriMesh, "WorkModel");
    doc.SetCastObjectsDisplayMode(dispTransparent);
    EXPECT_EQ(cast->GetDisplayMode(), dispTransparent);
    EXPECT_EQ(offset->GetDisplayMode(), dispTransparent);
    EXPECT_EQ(lockedCast->GetDisplayMode(), dispMeshDefault);
    EXPECT_EQ(other->GetDisplayMode(), dispMeshDefault);
}

TEST(CORVADocProperties, ColorDialogStartsOnTheCommonColour)
{
    TestServices services;
    CORVADoc doc;
    CORVAObject* red = Add(doc, kindTriMesh, "a");
    CORVAObject* blue = Add(doc, kindTriMesh, "b");
    red->SetColor(0x0000FFu);
    blue->SetColor(0xFF0000u);
    // Plays the user: the callback writes the chosen colour and returns true for OK or false for
    // Cancel.
    services.ui.ExpectColor([](uint32_t& c) {
        c = 0x00FF00u;
        return true;
    });
    doc.ChooseObjectsColor({red, blue});
    // The two objects differ in colour, so the dialog opens on white. After the first OK they
    // share 0x00FF00, which becomes the start value of the second dialog.
    EXPECT_EQ(services.ui.ColorDialogs(), std::vector<uint32_t>{0xFFFFFFu});
    EXPECT_EQ(red->GetColor(), 0x00FF00u);
    EXPECT_EQ(blue->GetColor(), 0x00FF00u);

    // A common colour is the start value; Cancel changes nothing.
    services.ui.ExpectColor([](uint32_t& c) {
        // The dialog's value is changed before Cancel, so the objects must keep their colour even
        // though a new one was written.
        c = 0x123456u;
        return false;
    });
    doc.ChooseObjectsColor({red, blue});
    EXPECT_EQ(services.ui.ColorDialogs().back(), 0x00FF00u);
    EXPECT_EQ(red->GetColor(), 0x00FF00u);
    EXPECT_TRUE(services.ui.ChoicesDone());
}

TEST(CORVADocProperties, PixelSizeDialogAppliesLiveAndRestoresOnCancel)
{
    TestServices services;
    CORVADoc doc;
    CountingViews views;
    doc.SetViewSet(&views);
    CORVAObject* a = Add(doc, kindPtCloud, "a");
    CORVAObject* b = Add(doc, kindPtCloud, "b");
    // Sizes 2.0 and 2.5 share the whole part 2, so the slider starts at 2. The fractions still
    // matter on Cancel, where each object gets its own size back.
    a->SetPointSize(2.0f);
    b->SetPointSize(2.5f);
    int start = 0;
    // The callback runs inside ChooseObjectsPixelSize, which lets it look at the objects while the
    // dialog is open.
    services.ui.ExpectDialog(dlg::PixelSizeTemplate, [&](DialogModel& m) {
        auto& field = m.Field(dlg::PixelSizeSlider);
        start = static_cast<int>(field.number);
        field.number = 7;
        // Setting the number alone does not tell the document; the test raises the change itself,
        // and the size reaches both objects at once.
        field.onChange(field);
        EXPECT_EQ(a->GetPointSize(), 7.0f);
        EXPECT_EQ(b->GetPointSize(), 7.0f);
        field.number = 11;   // out of range: ignored
        field.onChange(field);
        EXPECT_EQ(a->GetPointSize(), 7.0f);
        return false;
    });
    doc.ChooseObjectsPixelSize({a, b});
    EXPECT_EQ(start, 2);
    EXPECT_EQ(a->GetPointSize(), 2.0f);
    EXPECT_EQ(b->GetPointSize(), 2.5f);
    // The whole cancelled dialog causes a single view update.
    EXPECT_EQ(views.hints, std::vector<int>{1});

    // Sizes whose whole parts differ start at 1; OK keeps the new size.
    b->SetPointSize(3.0f);
    services.ui.ExpectDialog(dlg::PixelSizeTemplate, [&](DialogModel& m) {
        auto& field = m.Field(dlg::PixelSizeSlider);
        start = static_cast<int>(field.number);
        field.number = 4;
        field.onChange(field);
        return true;
    });
    doc.ChooseObjectsPixelSize({a, b});
    EXPECT_EQ(start, 1);
    EXPECT_EQ(a->GetPointSize(), 4.0f);
    EXPECT_EQ(b->GetPointSize(), 4.0f);
    EXPECT_TRUE(services.ui.Done());
}

TEST(CORVADocProperties, RenameStopsAtCancel)
{
    namespace pdlg = orvena::platform::dlg;
    TestServices services;
    CORVADoc doc;
    CORVAObject* a = Add(doc, kindTriMesh, "a", "sa");
    CORVAObject* b = Add(doc, kindTriMesh, "b", "sb");
    CORVAObject* c = Add(doc, kindTriMesh, "c", "sc");
    // One dialog comes up per object, in the given order, filled with its name and status.
    services.ui.ExpectDialog(pdlg::RenameObjTemplate, [](DialogModel& m) {
        EXPECT_EQ(m.GetText(pdlg::RenameObjName), "a");
        EXPECT_EQ(m.GetText(pdlg::RenameObjAttribute), "sa");
        m.SetText(pdlg::RenameObjName, "Upper");
        m.SetText(pdlg::RenameObjAttribute, "Scan");
        return true;
    });
    // Cancel on the second object drops the typed name and ends the sequence. The third object
    // gets no dialog, and the rename of the first one stands.
    services.ui.ExpectDialog(pdlg::RenameObjTemplate, [](DialogModel& m) {
        m.SetText(pdlg::RenameObjName, "ignored");
        return false;
    });
    doc.RenameObjects({a, b, c});
    EXPECT_EQ(a->GetName(), "Upper");
    EXPECT_EQ(a->GetStatus(), "Scan");
    EXPECT_EQ(b->GetName(), "b");
    EXPECT_EQ(c->GetName(), "c");
    EXPECT_TRUE(services.ui.Done());
}

}   // namespace
