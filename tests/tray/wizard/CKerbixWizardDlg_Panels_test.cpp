// The tray wizard's lists, implant panel, value fields and the commands its
// sub-panels pass to a running tool.
#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <utility>

#include "core/CORVAString.h"
#include "core/NumericLocale.h"
#include "document/ZipKit.h"
#include "modelling/CORVAMeshModellingIIDlg.h"
#include "support/GLContext.h"
#include "support/MeshShapes.h"
#include "tray/KerbixWizardTestSupport.h"
#include "tray/core/CCastRetentionAreaDlg.h"

namespace orvena::test {
namespace {

using W = CKerbixWizardDlg;

// Two indications ("Upper" with three materials, "Lower" with two) whose
// materials carry values v, v + 0.25, ... with v = 1 + the material's number.
void FillMaterials(LibraryTable& table)
{
    // Labels 0 and 1 are the indications. "Upper" starts at label 2 with three materials and
    // "Lower" at label 5 with two. The materials' m_First entries are offsets into m_Values, eight
    // values apart.
    table.m_nCount = 2;
    table.m_Labels = {"Upper", "Lower", "u0", "u1", "u2", "l0", "l1"};
    table.m_First = {2, 5, 0, 8, 16, 24, 32};
    table.m_Second = {3, 2, 0, 0, 0, 0, 0};
    table.m_Values.clear();
    // Value k of material m lands at index 8 x m + k. For "l0", m is 3 and its values run from 4.0
    // to 5.75, so a number seen in a field tells which material and which slot it came from.
    for (int m = 0; m < 5; ++m)
        for (int k = 0; k < 8; ++k)
            table.m_Values.push_back(1.0f + static_cast<float>(m) + 0.25f * static_cast<float>(k));
}

// Two systems; system 0 has one type with the tray kinds " OFFEN " and
// "geschlossen", each with two lengths (post diameter, post height).
void FillImplants(LibraryTable& table)
{
    // The levels are chained through m_First and m_Second: "SysA" points to label 2 with one type,
    // "TypeA" to label 3 with two tray kinds, and the kinds to labels 5 and 7 with two lengths
    // apiece. "SysB" has a count of 0, a system without types.
    table.m_nCount = 2;
    //                0      1      2       3          4             5     6     7     8
    table.m_Labels = {"SysA", "SysB", "TypeA", " OFFEN ", "geschlossen", "L8", "L10", "C8", "C10"};
    table.m_First = {2, 9, 3, 5, 7, 0, 2, 4, 6};
    table.m_Second = {1, 0, 2, 2, 2, 0, 0, 0, 0};
    // The lengths index this list in pairs of diameter and height: "L8" at 0 is 3.5 and 8, "L10"
    // at 2 is 4 and 10, "C8" at 4 is 4.5 and 8, "C10" at 6 is 5 and 10.
    table.m_Values = {3.5f, 8.0f, 4.0f, 10.0f, 4.5f, 8.0f, 5.0f, 10.0f};
}

// Takes the place of a running tool and keeps what the wizard sends to it, so a test can compare
// code and text without starting a real tool.
class RecordingTool final : public CORVAInteractionElement {
public:
    void OnWizardMessage(int code, void* pointer) override
    {
        const auto* text = static_cast<const std::string*>(pointer);
        commands.emplace_back(code, text ? *text : std::string("<none>"));
    }
    // Kept in order of arrival. A test that checks several controls with one tool has to clear the
    // list in between.
    std::vector<std::pair<int, std::string>> commands;
};

// Adds short ways to the wizard's window. They use the wizard the fixture holds at that moment, so
// they work only after Open and follow a reopened dialog.
class KerbixPanelsTest : public KerbixWizardTest {
protected:
    CToolWindow& Window() { return *wizard->GetWindow(); }
    std::string Text(int id) { return Window().GetItemText(id); }
    void Select(int id, int index)
    {
        // Setting the current item alone does not tell the wizard anything. The notification has
        // to be sent separately, as it is for texts set with SetText.
        Window().SetCurrentItem(id, index);
        wizard->OnCommand(id, NotifySelChange);
    }
    std::vector<std::string> Items(int id)
    {
        std::vector<std::string> items;
        for (int i = 0; i < Window().GetItemCount(id); ++i)
            items.push_back(Window().GetItemString(id, i));
        return items;
    }
    // The design values as the four fields show them.
    std::vector<std::string> DesignFields()
    {
        // The order is thickness, edge thickness, spacer, local spacer, and the expected lists in
        // the tests below rely on it.
        return {Text(W::IdThickness), Text(W::IdEdgeThickness), Text(W::IdSpacer), Text(W::IdLocalSpacer)};
    }
};

TEST_F(KerbixPanelsTest, IndicationAndMaterialListsTakeTheLibraryValues)
{
    FillMaterials(td.app.m_MaterialTable);
    td.app.m_Settings.m_nStoreDimensions = 0;
    Open();
    EXPECT_EQ(Items(W::IdIndication), (std::vector<std::string>{"Upper", "Lower", "* User-defined *"}));
    // The user-defined entry follows the library's two indications at position 2, and its code is
    // 100 x 2 = 200.
    EXPECT_EQ(td.app.m_nUserDefinedMaterialCode, 200);
    EXPECT_EQ(Items(W::IdMaterial), (std::vector<std::string>{"u0", "u1", "u2"}));
    // The first three values of "u0" go to thickness, edge thickness and spacer. The local spacer
    // shows 0 and not the fourth value, which would be 1.750.
    EXPECT_EQ(DesignFields(), (std::vector<std::string>{"1.000", "1.250", "1.500", "0.000"}));

    // Results of the earlier stages are put in place so that the test can see which of them a
    // change of material removes.
    AddResultsBefore(6);
    Select(W::IdIndication, 1);
    EXPECT_EQ(Items(W::IdMaterial), (std::vector<std::string>{"l0", "l1"}));
    // The item data is the label index of the material: "l1" is label 6 although it is the second
    // entry in the list.
    EXPECT_EQ(Window().GetItemData(W::IdMaterial, 1), 6);
    EXPECT_EQ(Window().GetCurrentItem(W::IdMaterial), 0);
    EXPECT_EQ(wizard->GetMaterialCode(), 100);
    EXPECT_EQ(DesignFields(), (std::vector<std::string>{"4.000", "4.250", "4.500", "0.000"}));
    // The whole set of eight values is taken over, not just those with a field: the last one of
    // "l0" is 1 + 3 + 0.25 x 7 = 5.75.
    EXPECT_FLOAT_EQ(td.app.m_fLibraryMaterial[7], 5.75f);
    // A user's change: stage 5 goes, the earlier results stay; the implant
    // panel follows the new code.
    EXPECT_FALSE(Has("InitialTray"));
    EXPECT_TRUE(Has("WaxModel"));
    EXPECT_EQ(wizard->m_nPanelMaterialCode, 100);

    // The same selection again changes nothing.
    SetText(W::IdThickness, "9");
    // The 9 typed before was not notified and serves as a marker. Loading the material again would
    // overwrite it with 4.000.
    Select(W::IdIndication, 1);
    EXPECT_EQ(Text(W::IdThickness), "9");

    Select(W::IdMaterial, 1);
    EXPECT_EQ(wizard->GetMaterialCode(), 101);
    // "l1" is material number 4, so its first value is 1 + 4 = 5.
    EXPECT_EQ(Text(W::IdThickness), "5.000");

    // The user-defined indication: an empty, disabled material list and the
    // built-in values.
    Select(W::IdIndication, 2);
    EXPECT_EQ(Window().GetItemCount(W::IdMaterial), 0);
    EXPECT_FALSE(Window().IsControlEnabled(W::IdMaterial));
    EXPECT_EQ(wizard->GetMaterialCode(), 200);
    EXPECT_EQ(DesignFields(), (std::vector<std::string>{"2.000", "1.500", "0.000", "0.000"}));
}

// With implant cylinders in the document the same kind of change reaches further back than in the
// test before: the wax model goes as well, and the imported model stays.
TEST_F(KerbixPanelsTest, MaterialChangeWithImplantCylindersDeletesFromStageTwo)
{
    FillMaterials(td.app.m_MaterialTable);
    Open();
    AddResultsBefore(6);
    AddMesh("ImpCyl");
    Select(W::IdMaterial, 2);
    EXPECT_FALSE(Has("WaxModel"));
    EXPECT_FALSE(Has("ImpCyl"));
    EXPECT_TRUE(Has("ImportedModel"));
}

TEST_F(KerbixPanelsTest, WithoutAUsableLibraryOnlyTheUserDefinedEntryFillsTheDesignValues)
{
    // The four defaults differ from each other, so a value that ends up in the wrong field is
    // noticed.
    td.app.m_Settings.m_fDefThickness = 3.0f;
    td.app.m_Settings.m_fDefBorderThickness = 2.5f;
    td.app.m_Settings.m_fDefSpacer = 0.5f;
    td.app.m_Settings.m_fDefLocSpacer = 0.25f;
    // No library, and one whose indices run past its lists.
    for (const bool inconsistent : {false, true}) {
        SCOPED_TRACE(inconsistent);
        td.app.m_MaterialTable.Clear();
        if (inconsistent) {
            FillMaterials(td.app.m_MaterialTable);
            // "Lower" now claims 40 materials from label 5 on, while there are seven labels. The
            // whole library is then left out, including "Upper", whose own indices are still in
            // range.
            td.app.m_MaterialTable.m_Second[1] = 40;
        }
        Open();
        EXPECT_EQ(Items(W::IdIndication), (std::vector<std::string>{"* User-defined *"}));
        // Without library entries the user-defined one moves to position 0, and its code becomes
        // 100 x 0 = 0.
        EXPECT_EQ(td.app.m_nUserDefinedMaterialCode, 0);
        EXPECT_EQ(wizard->GetMaterialCode(), 0);
        EXPECT_EQ(DesignFields(), (std::vector<std::string>{"3.000", "2.500", "0.500", "0.250"}));
        EXPECT_EQ(wizard->m_nPanelMaterialCode, 0);
        // This caption belongs to the user-defined material; a catalogue material shows "Cap
        // Height:" at the same place.
        EXPECT_EQ(Text(1982), "Cylinder Height:");
        CloseWithoutQuestion();
    }
}

TEST_F(KerbixPanelsTest, MaterialCodeSplitKeepsOnlyCodesTheLibraryHolds)
{
    FillMaterials(td.app.m_MaterialTable);
    Open();
    const struct {
        int code, indication, material;
    } cases[] = {{101, 1, 1}, {2, 0, 2}, {250, 0, 0}, {102, 0, 0}, {-5, 0, 0}, {200, 2, 0}};
    // With "Upper" holding three materials and "Lower" two, 101 and 2 are valid and 102 is one too
    // far. 200 is accepted as the user-defined indication, but 250 is not, since that indication
    // has no materials. Refused codes give 0 and 0.
    for (const auto& c : cases) {
        // Starting at -1 shows whether both results are written, also for a refused code.
        int indication = -1;
        int material = -1;
        wizard->SplitMaterialCode(c.code, indication, material);
        EXPECT_EQ(std::make_pair(indication, material), std::make_pair(c.indication, c.material)) << c.code;
    }
}

TEST_F(KerbixPanelsTest, EdgeThicknessRewritesTheContourOnEveryChange)
{
    Open();
    AddResultsBefore(6);
    auto* contour = dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().FindByName("TrayBoundaryCurve"));
    ASSERT_NE(contour, nullptr);
    // A non-zero ny marks the start of a contour segment with its own thickness. The mark is set
    // here to show that the new thickness replaces such segments and leaves one value all round.
    contour->m_vPoints[2].ny = 1.0f;
    // The decimal comma in "2,5" is read as 2.5 while this scope lasts, which is until the end of
    // the test.
    NumericLocale::Scope german(NumericLocale::German);
    SetText(W::IdEdgeThickness, "2,5");
    wizard->OnCommand(W::IdEdgeThickness, NotifyEditChange);
    for (const CORVAPt& p : contour->m_vPoints) {
        EXPECT_FLOAT_EQ(p.nx, 2.5f);
        EXPECT_EQ(p.ny, 0.0f);
        EXPECT_EQ(p.nz, 0.0f);
    }
    // The tag records whether the contour carries the thickness of the field. Here it has been
    // written; the loop below expects the pending state for texts that give no usable value.
    EXPECT_EQ(contour->GetObjectTag(), W::EdgeThicknessWritten);
    EXPECT_FALSE(Has("InitialTray"));
    EXPECT_TRUE(ui.Messages().empty());

    // An emptied field (the user still typing) or a value out of bounds:
    // nothing said, the curve's values as they were and left for Next to
    // read again, the tray built on them gone.
    for (const char* text : {"", "0", "-5"}) {
        SCOPED_TRACE(text);
        AddMesh("InitialTray");
        // The tag goes back to written for each text, so the pending state seen afterwards comes
        // from this text and not from the one before.
        contour->SetObjectTag(W::EdgeThicknessWritten);
        SetText(W::IdEdgeThickness, text);
        wizard->OnCommand(W::IdEdgeThickness, NotifyEditChange);
        EXPECT_TRUE(ui.Messages().empty());
        EXPECT_FLOAT_EQ(contour->m_vPoints[0].nx, 2.5f);
        EXPECT_EQ(contour->GetObjectTag(), W::EdgeThicknessPending);
        EXPECT_FALSE(Has("InitialTray"));
    }
}

TEST_F(KerbixPanelsTest, ADesignChangeThatWouldDropAttachmentsAsksFirstAndNoKeepsEverything)
{
    // A mesh named "Attachment" is counted by its status: "GingivaStop" goes to the first line,
    // anything else to the attached elements.
    const std::string question =
        "This change computes the tray again and removes:\n- gingiva stops: 1\n- attached elements: 1\nDo you "
        "want to continue?";
    // The texts the fields hold before the edit. After a No the edited field has to show exactly
    // this text again.
    const struct {
        int id;
        const char* shown;
    } fields[] = {{W::IdSpacer, "0.500"},
                  {W::IdThickness, "2.000"},
                  {W::IdLocalSpacer, "0.000"},
                  {W::IdEdgeThickness, "1.500"}};
    // Each pair of field and answer starts with a new dialog and an empty document, because a Yes
    // removes the objects the next case needs.
    for (const auto& field : fields)
        for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
            SCOPED_TRACE(field.id);
            SCOPED_TRACE(answer == MsgResult::Yes ? "Yes" : "No");
            Open();
            AddResultsBefore(6);
            auto* contour = dynamic_cast<CObjPtCloud*>(td.doc.GetObjects().FindByName("TrayBoundaryCurve"));
            ASSERT_NE(contour, nullptr);
            AddMesh("Attachment")->SetStatus("GingivaStop");
            AddMesh("Attachment");
            for (const auto& f : fields)
                SetText(f.id, f.shown);
            // Back at the design step from the attachments.
            wizard->m_nStep = 5;
            // ShowStep runs with the known texts already in the fields, and the edit follows after
            // it. That order gives the wizard the old text to go back to.
            wizard->ShowStep();
            wizard->m_bInitialising = false;
            SetText(field.id, "3");
            // The answer has to be queued before the command, since the question is asked while
            // OnCommand runs.
            ui.ExpectMessage(question, answer);
            wizard->OnCommand(field.id, NotifyEditChange);
            EXPECT_TRUE(ui.Done());
            const bool dropped = answer == MsgResult::Yes;
            EXPECT_EQ(Has("InitialTray"), !dropped);
            EXPECT_EQ(Has("Attachment"), !dropped);
            EXPECT_EQ(Text(field.id), dropped ? "3" : field.shown);
            if (field.id == W::IdEdgeThickness) {
                // For the edge thickness the answer also decides about the contour: Yes writes the
                // typed 3 into its points, No leaves the 0 they started with.
                EXPECT_FLOAT_EQ(contour->m_vPoints[0].nx, dropped ? 3.0f : 0.0f) << "the contour's edge thickness";
            }
            // Without attachments nothing is asked: a further change drops the tray.
            if (!dropped) {
                // Several objects share the name, so the search is repeated until it finds
                // nothing, deleting one by id each time.
                while (CORVAObject* attachment = td.doc.GetObjects().FindByName("Attachment"))
                    td.doc.GetObjects().DeleteById(attachment->GetId());
                // Comparing the message count before and after shows that the second edit asks
                // nothing, while the tray still goes.
                const size_t messages = ui.Messages().size();
                SetText(field.id, "2.5");
                wizard->OnCommand(field.id, NotifyEditChange);
                EXPECT_EQ(ui.Messages().size(), messages);
                EXPECT_FALSE(Has("InitialTray"));
            }
            CloseWithoutQuestion();
            td.doc.GetObjects().DeleteAll();
        }
}

// A new material or indication on a finished order computes the tray again:
// the question lists what goes (stops, elements, the finished tray's own
// changes), No keeps the selection and every object, Yes drops them.
TEST_F(KerbixPanelsTest, AMaterialOrIndicationChangeThatDropsWorkAsksWithTheListFirst)
{
    FillMaterials(td.app.m_MaterialTable);
    // The list positions differ from the 0 selected after Open, so each one is a real change. The
    // expected lines name what is present, and the third appears only for a finished tray that was
    // altered.
    const struct {
        const char* name;
        int list;
        int index;
        bool trayChanged;
        const char* lines;
    } cases[] = {
        {"another material", W::IdMaterial, 2, false, "- gingiva stops: 2\n- attached elements: 1"},
        {"another indication", W::IdIndication, 1, false, "- gingiva stops: 2\n- attached elements: 1"},
        {"a changed finished tray", W::IdMaterial, 1, true,
         "- gingiva stops: 2\n- attached elements: 1\n- the holes, engravings and other changes of the finished "
         "tray"},
    };
    for (const auto& c : cases)
        for (const MsgResult answer : {MsgResult::No, MsgResult::Yes}) {
            SCOPED_TRACE(c.name);
            SCOPED_TRACE(answer == MsgResult::Yes ? "Yes" : "No");
            Open();
            AddResultsBefore(6);
            AddMesh("Attachment")->SetStatus("GingivaStop");
            AddMesh("Attachment")->SetStatus("GingivaStop");
            AddMesh("Attachment")->SetStatus("Added");
            // As the attachment step built it, then (for the third case)
            // replaced by a copy with a hole.
            auto* merged = dynamic_cast<CObjTriMesh*>(AddMesh("MergedTray"));
            // The wizard knows the merged tray it built by its id and its number of triangles. As
            // long as both match, the tray counts as unchanged and gets no line of its own in the
            // question.
            wizard->m_nBuiltMergedTrayId = merged->GetId();
            wizard->m_nBuiltMergedTrayTriangles = merged->GetNumTriangles();
            // An id that no longer matches is enough to make the finished tray count as changed.
            if (c.trayChanged)
                wizard->m_nBuiltMergedTrayId = merged->GetId() + 1000;
            wizard->m_bInitialising = false;
            const int before = Window().GetCurrentItem(c.list);
            // An indication change would refill the material list. The copy lets the test check
            // that a No leaves that list as it was and not just the selection.
            const std::vector<std::string> materials = Items(W::IdMaterial);
            ui.ExpectMessage(std::string("This change computes the tray again and removes:\n") + c.lines +
                                 "\nDo you want to continue?",
                             answer);
            Select(c.list, c.index);
            EXPECT_TRUE(ui.Done());
            const bool dropped = answer == MsgResult::Yes;
            EXPECT_EQ(Has("Attachment"), !dropped);
            EXPECT_EQ(Has("InitialTray"), !dropped);
            EXPECT_EQ(Has("MergedTray"), !dropped);
            EXPECT_EQ(Window().GetCurrentItem(c.list), dropped ? c.index : before);
            if (!dropped) {
                EXPECT_EQ(Items(W::IdMaterial), materials);
                // The same selection once more is no change: nothing asked.
                const size_t messages = ui.Messages().size();
                // After a No the stored selection must equal the visible one, otherwise choosing
                // the old entry would ask again.
                Select(c.list, before);
                EXPECT_EQ(ui.Messages().size(), messages);
                EXPECT_TRUE(Has("Attachment"));
            }
            CloseWithoutQuestion();
            td.doc.GetObjects().DeleteAll();
        }
    // A tray as the attachment step built it, with nothing attached: no
    // question, the tray is computed again.
    Open();
    AddResultsBefore(6);
    auto* merged = dynamic_cast<CObjTriMesh*>(AddMesh("MergedTray"));
    wizard->m_nBuiltMergedTrayId = merged->GetId();
    wizard->m_nBuiltMergedTrayTriangles = merged->GetNumTriangles();
    wizard->m_bInitialising = false;
    const size_t messages = ui.Messages().size();
    // The finished tray can be computed again from the remaining data, so it may go without a
    // question. The previous cases asked because attachments or changes would have been lost.
    Select(W::IdMaterial, 1);
    EXPECT_EQ(ui.Messages().size(), messages);
    EXPECT_FALSE(Has("MergedTray"));
    CloseWithoutQuestion();
}

TEST_F(KerbixPanelsTest, DesignAndJobEditsCountOnlyOutsideInitialisation)
{
    FillMaterials(td.app.m_MaterialTable);
    Open();
    AddResultsBefore(6);
    // A new order is already marked as modified, so the flag is cleared to make the effect of the
    // edits visible.
    wizard->m_bModified = false;
    // Fields filled by the program send the same notifications as typing does. While this flag is
    // set they must neither delete results nor mark the order as modified.
    wizard->m_bInitialising = true;
    wizard->OnCommand(W::IdSpacer, NotifyEditChange);
    wizard->OnCommand(W::IdPatient, NotifyEditChange);
    EXPECT_TRUE(Has("InitialTray"));
    EXPECT_FALSE(wizard->m_bModified);
    wizard->m_bInitialising = false;
    wizard->OnCommand(W::IdPatient, NotifyEditChange);
    EXPECT_TRUE(wizard->m_bModified);
    // A design value drops the tray built from it; the patient's name before it only marked the
    // order as modified.
    wizard->OnCommand(W::IdLocalSpacer, NotifyEditChange);
    EXPECT_FALSE(Has("InitialTray"));
}

// ---- implant panel -----------------------------------------------------------------------

TEST_F(KerbixPanelsTest, ImplantPanelDefaultsPerMaterial)
{
    FillMaterials(td.app.m_MaterialTable);
    FillImplants(td.app.m_ImplantTable);
    Open();
    // A catalogue material: the library's systems, the first system's
    // first type, its tray kinds and the lengths of the first.
    EXPECT_EQ(Items(W::IdImplantSystem), (std::vector<std::string>{"SysA", "SysB", "* User-defined *"}));
    // The position of the user-defined entry equals the number of systems in the library, here 2.
    EXPECT_EQ(wizard->m_nUserDefinedSystem, 2);
    EXPECT_EQ(Items(W::IdImplantType), (std::vector<std::string>{"TypeA"}));
    // The library's own names " OFFEN " and "geschlossen" are not shown; the list gives both kinds
    // a uniform name.
    EXPECT_EQ(Items(W::IdTrayKind), (std::vector<std::string>{"Open", "Closed"}));
    EXPECT_EQ(Items(W::IdImplantLength), (std::vector<std::string>{"L8", "L10"}));
    // Diameter and height come from the value pair of "L8", 3.5 and 8. The diameter is shown with
    // two decimals.
    EXPECT_EQ(Text(1972), "3.50");
    EXPECT_FLOAT_EQ(wizard->m_fLibraryHeight, 8.0f);
    EXPECT_TRUE(Window().IsControlEnabled(1971));
    EXPECT_EQ(Text(1971), "2.00");
    EXPECT_EQ(Text(1970), "");
    // For a catalogue material the cap height has no default. The field starts empty and counts as
    // invalid until a number is entered.
    EXPECT_TRUE(wizard->m_bCapHeightInvalid);
    EXPECT_EQ(Text(1982), "Cap Height:");

    // The closed tray: no channel height.
    Select(W::IdTrayKind, 1);
    // A closed tray has no channel, so field and button are disabled and the 2.00 shown before is
    // removed rather than kept as a stale value.
    EXPECT_FALSE(Window().IsControlEnabled(1971));
    EXPECT_FALSE(Window().IsControlEnabled(1979));
    EXPECT_EQ(Text(1971), "");
    EXPECT_EQ(Items(W::IdImplantLength), (std::vector<std::string>{"C8", "C10"}));
    Select(W::IdImplantLength, 1);
    // "C10" holds the pair at offset 6, diameter 5 and height 10.
    EXPECT_EQ(Text(1972), "5.00");

    // The user-defined system: no types, "Open" / "Closed", diameter 6.
    wizard->m_bImplantPlacement = true;
    // Position 2 is the user-defined entry. It has no lengths to choose from, so the length list
    // makes room for the field 1990, where the height is typed.
    Select(W::IdImplantSystem, 2);
    EXPECT_EQ(Window().GetItemCount(W::IdImplantType), 0);
    EXPECT_FALSE(Window().IsControlEnabled(W::IdImplantType));
    EXPECT_EQ(Text(1972), "6.00");
    EXPECT_FALSE(wizard->Controls().IsShown(W::IdImplantLength));
    EXPECT_TRUE(wizard->Controls().IsShown(1990));

    // The user-defined material.
    wizard->SetImplantPanelDefaults(td.app.m_nUserDefinedMaterialCode);
    EXPECT_EQ(Window().GetItemCount(W::IdImplantSystem), 0);
    EXPECT_FALSE(Window().IsControlEnabled(W::IdImplantSystem));
    EXPECT_EQ(Items(W::IdTrayKind), (std::vector<std::string>{"Open", "Closed"}));
    EXPECT_EQ(Text(1971), "");
    EXPECT_FALSE(Window().IsControlEnabled(1971));
    // Here the same field holds the cylinder height. It has a default of 10.00 and is therefore
    // valid from the start, unlike the cap height.
    EXPECT_EQ(Text(1970), "10.00");
    EXPECT_FALSE(wizard->m_bCapHeightInvalid);
    EXPECT_EQ(Text(1982), "Cylinder Height:");
}

TEST_F(KerbixPanelsTest, InconsistentImplantLibraryOffersOnlyTheUserDefinedSystem)
{
    FillMaterials(td.app.m_MaterialTable);
    FillImplants(td.app.m_ImplantTable);
    // "L10" would need the values 7 and 8, but the list ends at index 7.
    td.app.m_ImplantTable.m_First[6] = 7;   // a length's values past the end
    Open();
    // One wrong entry rules out the whole library, including "SysB", which does not use it.
    EXPECT_EQ(Items(W::IdImplantSystem), (std::vector<std::string>{"* User-defined *"}));
    EXPECT_EQ(Window().GetItemCount(W::IdImplantLength), 0);
}

TEST_F(KerbixPanelsTest, OpenTrayNamesIgnoreCaseAndBlanks)
{
    // The first result is for the German name alone, the second for the German or the English one.
    // Blanks and a tab around the name are ignored, but the name must match as a whole, so
    // "offene" is refused.
    const struct {
        const char* name;
        bool german, either;
    } cases[] = {{"offen", true, true},   {" OFFEN ", true, true},  {"Offen\t", true, true}, {"open", false, true},
                 {" Open ", false, true}, {"offene", false, false}, {"", false, false},      {"closed", false, false}};
    for (const auto& c : cases) {
        EXPECT_EQ(W::IsOpenTrayName(c.name, false), c.german) << c.name;
        EXPECT_EQ(W::IsOpenTrayName(c.name, true), c.either) << c.name;
    }
}

TEST_F(KerbixPanelsTest, ImplantValueFieldsCheckTheirRanges)
{
    FillMaterials(td.app.m_MaterialTable);
    FillImplants(td.app.m_ImplantTable);
    const char* channel = "Please enter a value between 0.000 and 2.000";
    const char* diameter = "Please enter a value between 2.000 and 10.000";
    const char* post = "Please enter a value between 0.500 and 20.000";
    const char* cap = "Please enter a value between 0.000 and 10.000";
    const char* cylinder = "Please enter a value between 0.500 and 20.000";
    // The limits themselves are allowed: 2, 10 and 20 pass. A refused value gives one message and
    // the default returns, which for the diameter is the 3.50 of the selected length. Field 1970
    // changes its range with the material, so 15 is refused as a cap height and accepted as a
    // cylinder height.
    const struct {
        bool userDefined;
        int id;
        const char* text;
        const char* message;   // null: none
        const char* shown;     // the field afterwards
        int commands;          // code 2 sent to the tool
    } cases[] = {
        {false, 1971, "abc", channel, "2.00", 0},   {false, 1971, "2.5", channel, "2.00", 0},
        {false, 1971, "1.5", nullptr, "1.5", 1},    {false, 1971, "2", nullptr, "2", 0},   // unchanged: nothing
        {false, 1972, "1.9", diameter, "3.50", 0},  {false, 1972, "10", nullptr, "10", 1},
        {false, 1990, "0.4", post, "10.00", 0},     {false, 1990, "20", nullptr, "20", 1},
        {false, 1970, "15", cap, "0.00", 0},        {false, 1970, "10", nullptr, "10", 1},
        {false, 1970, "", nullptr, "", 0},          {false, 1970, "x", nullptr, "x", 0},
        {true, 1970, "15", nullptr, "15", 1},       {true, 1970, "0.4", cylinder, "10.00", 0},
        {true, 1970, "20.5", cylinder, "10.00", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.id << " " << c.text);
        // Reopening puts the defaults back, so a case does not see the value the one before left
        // behind.
        Open();
        RecordingTool tool;
        // Commands go to the element set here. It is a local object, so the wizard has to be put
        // back before the loop body ends and the tool is destroyed.
        td.views.SetInteractionElement(&tool);
        if (c.userDefined)
            wizard->SetImplantPanelDefaults(td.app.m_nUserDefinedMaterialCode);
        const size_t before = ui.Messages().size();
        if (c.message)
            ui.ExpectMessage(c.message);
        SetText(c.id, c.text);
        wizard->OnCommand(c.id, NotifyKillFocus);
        EXPECT_EQ(ui.Messages().size(), before + (c.message ? 1 : 0));
        EXPECT_EQ(Text(c.id), c.shown);
        // A command is sent just for an accepted value that differs from the current one. Typing 2
        // over the channel's default of 2.00 is accepted and sends nothing.
        EXPECT_EQ(tool.commands.size(), static_cast<size_t>(c.commands));
        td.views.SetInteractionElement(wizard);
        CloseWithoutQuestion();
    }
}

TEST_F(KerbixPanelsTest, CapHeightWithoutANumberOnlyColoursTheField)
{
    FillMaterials(td.app.m_MaterialTable);
    FillImplants(td.app.m_ImplantTable);
    Open();
    RecordingTool tool;
    td.views.SetInteractionElement(&tool);
    uint32_t colour = 0;
    SetText(1970, "4");
    // During typing the check is shown by colour alone. A number leaves the background as it is,
    // and the flag behind the colour follows each change of the text.
    wizard->OnCommand(1970, NotifyEditChange);
    EXPECT_FALSE(wizard->GetControlBackground(1970, colour));
    SetText(1970, "abc");
    wizard->OnCommand(1970, NotifyEditChange);
    ASSERT_TRUE(wizard->GetControlBackground(1970, colour));
    EXPECT_EQ(colour, 0x0080FFu);   // red 255, green 128, blue 0
    // The colour is bound to this one field; its neighbour keeps the normal background.
    EXPECT_FALSE(wizard->GetControlBackground(1971, colour));
    // Leaving the field without a number is silent too: no message and no command, so the user may
    // come back to it later.
    wizard->OnCommand(1970, NotifyKillFocus);
    EXPECT_TRUE(ui.Messages().empty());
    EXPECT_TRUE(tool.commands.empty());
    td.views.SetInteractionElement(wizard);
}

TEST_F(KerbixPanelsTest, ImplantParametersComeBackUnchanged)
{
    FillMaterials(td.app.m_MaterialTable);
    FillImplants(td.app.m_ImplantTable);
    Open();
    // Spacer and thickness are part of the remaining height, so they get known values first.
    SetText(W::IdSpacer, "0.5");
    SetText(W::IdThickness, "2");
    // The second length is "L10", which sets the library height to 10 for the sum below.
    Select(W::IdImplantLength, 1);
    wizard->m_fCapHeight = 3.0f;
    W::ImplantParameters p = wizard->GetImplantParameters();
    // The indices follow the lists from the top down: system first, length last.
    EXPECT_EQ(p.indices[0], 0);
    EXPECT_EQ(p.indices[3], 1);
    EXPECT_EQ(p.withChannel, 1);
    // Library height 10 - cap 3 - channel 2 - spacer 0.5 - thickness 2.
    EXPECT_FLOAT_EQ(p.remainingHeight, 2.5f);

    // The panel goes back to its defaults, with the first length selected. What it shows after the
    // next call therefore comes from the parameters.
    wizard->SetImplantPanelDefaults(100);
    p.capHeight = 3.0f;
    wizard->SetImplantParameters(p);
    EXPECT_EQ(Window().GetCurrentItem(W::IdImplantLength), 1);
    EXPECT_EQ(Text(1970), "3.00");
    // Restoring the selection must also bring back the height of that length, 10 instead of the 8
    // of the first one.
    EXPECT_FLOAT_EQ(wizard->m_fLibraryHeight, 10.0f);
    EXPECT_TRUE(wizard->Controls().IsShown(1975));

    // The user-defined material: the remaining height is the cylinder height.
    wizard->SetImplantPanelDefaults(td.app.m_nUserDefinedMaterialCode);
    SetText(1970, "7");
    wizard->OnCommand(1970, NotifyKillFocus);
    Select(W::IdTrayKind, 1);
    p = wizard->GetImplantParameters();
    EXPECT_EQ(p.withChannel, 0);
    EXPECT_FLOAT_EQ(p.remainingHeight, 7.0f);
    // The defaults would show 10.00 and the open tray, so 7.00 and the closed kind below prove
    // that the parameters were applied.
    wizard->SetImplantPanelDefaults(td.app.m_nUserDefinedMaterialCode);
    wizard->SetImplantParameters(p);
    EXPECT_EQ(Text(1970), "7.00");
    EXPECT_EQ(Window().GetCurrentItem(W::IdTrayKind), 1);
}

TEST_F(KerbixPanelsTest, WheelStepsOfPostDiameterAndHeight)
{
    FillMaterials(td.app.m_MaterialTable);
    FillImplants(td.app.m_ImplantTable);
    Open();
    // A step that leaves the range of 2 to 10 stops at the limit and still counts as done: 2.2 -
    // 0.5 gives 2.00. From outside the range, a step further away is refused with -1, while one
    // towards it ends at the limit: 10.5 - 0.1 gives 10.00.
    const struct {
        float start, delta;
        int result;
        const char* shown;
    } diameters[] = {{10.0f, 0.5f, 0, "10.00"}, {10.5f, 0.5f, -1, ""}, {10.5f, -0.1f, 0, "10.00"},
                     {2.2f, -0.5f, 0, "2.00"},  {1.5f, -0.1f, -1, ""}, {4.0f, 0.25f, 0, "4.25"}};
    for (const auto& c : diameters) {
        wizard->m_fPostDiameter = c.start;
        // The field is emptied first, so it stays empty when a refused step writes nothing.
        SetText(1972, "");
        EXPECT_EQ(wizard->StepPostDiameter(c.delta), c.result) << c.start << " " << c.delta;
        EXPECT_EQ(Text(1972), c.shown);
    }
    // A library system has a fixed height.
    EXPECT_EQ(wizard->StepImplantHeight(1.0f), -1);
    Select(W::IdImplantSystem, 2);
    // 19.8 + 1 would be 20.8, above the limit of 20 for a typed post height.
    wizard->m_fPostHeight = 19.8f;
    EXPECT_EQ(wizard->StepImplantHeight(1.0f), 0);
    EXPECT_EQ(Text(1990), "20.00");
    wizard->SetImplantPanelDefaults(td.app.m_nUserDefinedMaterialCode);
    // For the user-defined material the step works on the cylinder height in field 1970, from its
    // default of 10 down to 9.5.
    EXPECT_EQ(wizard->StepImplantHeight(-0.5f), 0);
    EXPECT_EQ(Text(1970), "9.50");
}

// ---- forwarding to the running tool --------------------------------------------------------

TEST_F(KerbixPanelsTest, PanelControlsSendTheirCodesToTheRunningTool)
{
    FillMaterials(td.app.m_MaterialTable);
    Open();
    RecordingTool tool;
    td.views.SetInteractionElement(&tool);
    // The codes have a meaning only within the running tool, so different controls share them: 1
    // and -1 appear with many buttons. A new control that sends a command needs a row here.
    const struct {
        int id;
        int notify;
        int code;
        const char* text;   // "<none>": no text
    } cases[] = {
        {1843, NotifyClicked, 1, "<none>"},      {1844, NotifyClicked, -1, "<none>"},
        {1821, NotifyClicked, 1, "<none>"},      {1848, NotifyClicked, -1, "<none>"},
        {1845, NotifyClicked, 2, "<none>"},      {1852, NotifyClicked, 1, "<none>"},
        {1866, NotifyClicked, 1, "<none>"},      {1867, NotifyClicked, -1, "<none>"},
        {1859, NotifyClicked, 2, "<none>"},      {1927, NotifyClicked, 3, "<none>"},
        {1861, NotifyClicked, 4, "<none>"},      {1838, NotifyClicked, 5, "<none>"},
        {1865, NotifyClicked, 6, "<none>"},      {1834, NotifyClicked, -1, "<none>"},
        {1935, NotifyClicked, -1, "<none>"},     {1827, NotifyClicked, 1, "0.7"},
        {1869, NotifyClicked, -1, "<none>"},     {1873, NotifyClicked, 1, "<none>"},
        {1874, NotifyClicked, -1, "<none>"},     {1879, NotifyClicked, -1, "<none>"},
        {1886, NotifyClicked, -1, "<none>"},     {1942, NotifyClicked, -1, "<none>"},
        {1964, NotifyClicked, 1, "<none>"},      {1965, NotifyClicked, -1, "<none>"},
        {1882, NotifyClicked, -1, "<none>"},     {130, NotifyClicked, 1, "<none>"},
        {1903, NotifyClicked, -1, "<none>"},     {1891, NotifyClicked, 1, "<none>"},
        {1892, NotifyClicked, -1, "<none>"},     {1907, NotifyClicked, 1, "<none>"},
        {1908, NotifyClicked, -1, "<none>"},     {1918, NotifyClicked, 1, "<none>"},
        {1919, NotifyClicked, -1, "<none>"},     {1920, NotifyClicked, 1, "<none>"},
        {1665, NotifyClicked, -1, "<none>"},     {1959, NotifyClicked, 8, "<none>"},
        {1960, NotifyClicked, 8, "<none>"},      {1961, NotifyClicked, 7, "<none>"},
        {1963, NotifySelChange, 9, "<none>"},    {1851, NotifySelChange, 1001, "<none>"},
        {1872, NotifySelChange, 1001, "<none>"}, {1905, NotifyEditChange, 2, "Lab"},
        {1987, NotifyClicked, 3, "<none>"},      {1974, NotifyClicked, -1, "<none>"},
        {1973, NotifyClicked, 1, "<none>"},      {1878, NotifyKillFocus, 4, "v1878"},
        {1884, NotifyKillFocus, 4, "v1884"},     {1885, NotifyKillFocus, 5, "v1885"},
        {1888, NotifyKillFocus, 2, "v1888"},     {1889, NotifyKillFocus, 4, "v1889"},
        {1890, NotifyKillFocus, 5, "v1890"},     {1900, NotifyKillFocus, 2, "v1900"},
        {1901, NotifyKillFocus, 3, "v1901"},     {1902, NotifyKillFocus, 4, "v1902"},
        {1941, NotifyKillFocus, 2, "v1941"},     {1947, NotifyKillFocus, 3, "v1947"},
        {1950, NotifyKillFocus, 4, "v1950"},     {1953, NotifyKillFocus, 5, "v1953"},
        {1957, NotifyKillFocus, 6, "v1957"},     {1932, NotifyKillFocus, 2, "v1932"},
        {1929, NotifyKillFocus, 7, "v1929"},     {1930, NotifyKillFocus, 8, "v1930"},
    };
    // Button 1827 sends the text of field 1805 together with its code, so the field is filled
    // before the loop.
    SetText(1805, "0.7");
    SetText(1905, "Lab");
    // The second entry is selected in both lists, and the expected code 1001 goes with that
    // position.
    for (const int id : {1851, 1872}) {
        Window().AddItem(id, "a", 0);
        Window().AddItem(id, "b", 0);
        Window().SetCurrentItem(id, 1);
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        tool.commands.clear();
        // A value field sends its text just while it is visible, so it is shown first. The id
        // inside the text reveals a handler that reads the wrong field.
        if (c.notify == NotifyKillFocus) {
            SetText(c.id, StrPrintf("v%d", c.id));
            wizard->Controls().Show(c.id, true);
        }
        wizard->OnCommand(c.id, c.notify);
        // Exactly one command per notification: a second handler for the same control would make
        // this fail.
        ASSERT_EQ(tool.commands.size(), 1u);
        EXPECT_EQ(tool.commands[0], std::make_pair(c.code, std::string(c.text)));
    }

    // A hidden field sends nothing; the modelling fields read the radius of
    // the set the step shows ("Finalize Object" outside step 3), so a hidden
    // 1929 sends nothing either.
    tool.commands.clear();
    wizard->Controls().Show(1884, false);
    wizard->OnCommand(1884, NotifyKillFocus);
    // 1862 is visible here and 1929 is not. Since this is not step 3, the radius is read from
    // 1929, and leaving 1862 sends nothing.
    wizard->Controls().Show(1862, true);
    wizard->Controls().Show(1929, false);
    wizard->OnCommand(1862, NotifyKillFocus);
    EXPECT_TRUE(tool.commands.empty());
    wizard->Controls().Show(1929, true);
    wizard->OnCommand(1862, NotifyKillFocus);
    ASSERT_EQ(tool.commands.size(), 1u);
    // The text is the one the loop above left in 1929, not that of the field that lost the focus.
    EXPECT_EQ(tool.commands[0], std::make_pair(7, std::string("v1929")));
    tool.commands.clear();

    // Return commits the focused field.
    wizard->Controls().Show(1889, true);
    SetText(1889, "1.5");
    wizard->Controls().SetFocus(1889);
    // Return does not move the focus, so the wizard runs the same handling for the focused field
    // as if it had been left.
    wizard->CommitFocusedValueField();
    ASSERT_EQ(tool.commands.size(), 1u);
    EXPECT_EQ(tool.commands[0], std::make_pair(4, std::string("1.5")));
    tool.commands.clear();
    wizard->Controls().SetFocus(1929);
    wizard->CommitFocusedValueField();
    ASSERT_EQ(tool.commands.size(), 1u);
    EXPECT_EQ(tool.commands[0], std::make_pair(7, std::string("v1929")));
    // Fields without a kill-focus handler of their own do nothing on Return.
    tool.commands.clear();
    wizard->Controls().SetFocus(W::IdPatient);
    wizard->CommitFocusedValueField();
    EXPECT_TRUE(tool.commands.empty());

    // "Notch distance:" enables its field and list with its tick.
    Window().SetCheck(1961, 0);
    // The handler reads the tick that was cleared before, so the tick has to be set first and the
    // click sent after it.
    wizard->OnCommand(1961, NotifyClicked);
    EXPECT_FALSE(Window().IsControlEnabled(1957));
    EXPECT_FALSE(Window().IsControlEnabled(W::IdNotchType));
    // The recording tool is destroyed when the test ends, so the views must point to the wizard
    // again before that.
    td.views.SetInteractionElement(wizard);
}

TEST_F(KerbixPanelsTest, ModellingPanelMirrorsTheWaxLayerTool)
{
    // The same tool is served by two sets of controls, one for step 3 and one for step 8.
    for (const int step : {3, 8}) {
        SCOPED_TRACE(step);
        AddResultsBefore(step);
        Open(step);
        auto* tool = new CORVAMeshModellingIIDlg;
        tool->m_pModelledObject = td.doc.GetObjects().FindByName("WaxModel");
        // The parent is set before Create, so that the tool already knows the wizard to report to
        // when its window is made.
        tool->parentTool = wizard;
        tool->Create(CORVAMeshModellingIIDlg::TemplateId);
        const int radius = step == 3 ? 1862 : 1929;
        const int add = step == 3 ? 1859 : 1926;
        const int remove = step == 3 ? 1860 : 1927;
        const int smooth = step == 3 ? 1861 : 1928;
        // The three modes exclude each other: choosing one has to clear the ticks of the others.
        wizard->OnCommand(remove, NotifyClicked);
        EXPECT_EQ(Window().GetCheck(add), 0);
        EXPECT_EQ(Window().GetCheck(remove), 1);
        EXPECT_EQ(Window().GetCheck(smooth), 0);
        EXPECT_EQ(Text(radius), tool->GetWindow()->GetItemText(CORVAMeshModellingIIDlg::IdRadiusField));
        // A radius typed into the visible field reaches the tool and comes
        // back as the tool took it.
        wizard->Controls().Show(radius, true);
        SetText(radius, "4");
        wizard->OnCommand(radius, NotifyKillFocus);
        // The tool writes the radius back in its own format, so its text is parsed and compared as
        // a number. The wizard's field must then show the tool's text and not the "4" that was
        // typed.
        float taken = 0.0f;
        ASSERT_TRUE(
            NumericLocale::ParseFloat(tool->GetWindow()->GetItemText(CORVAMeshModellingIIDlg::IdRadiusField), taken));
        EXPECT_FLOAT_EQ(taken, 4.0f);
        EXPECT_EQ(Text(radius), tool->GetWindow()->GetItemText(CORVAMeshModellingIIDlg::IdRadiusField));
        wizard->OnCommand(step == 3 ? 1867 : 1665, NotifyClicked);   // Cancel ends the tool
        EXPECT_NE(td.views.Current(), tool);
        CloseWithoutQuestion();
        td.doc.GetObjects().DeleteAll();
    }
}

TEST_F(KerbixPanelsTest, OcclusalRimPanelCopiesTheRimToolsFields)
{
    for (const int notch : {0, 1}) {
        SCOPED_TRACE(notch);
        Open(6);
        // A plain dialog with the template 727 supplies the fields of the rim tool, so the copying
        // is tested without the tool's own logic.
        auto* rim = new CInteractionDlg(727);
        rim->Create(727);
        CToolWindow& fields = *rim->GetWindow();
        // The tool's field comes first, the wizard's second. The pairs do not run in the same
        // order on both sides, and since each field holds its own id as text, a mix-up would show.
        const int texts[5][2] = {{1844, 1941}, {1845, 1950}, {1846, 1947}, {1848, 1953}, {1847, 1957}};
        for (const auto& pair : texts)
            fields.SetItemText(pair[0], StrPrintf("%d", pair[0]));
        fields.SetCheck(1006, 1);
        fields.SetCheck(1007, 0);
        fields.SetCheck(1005, notch);
        fields.AddItem(1373, "Cone", 0);
        fields.AddItem(1373, "T-Shaped", 0);
        fields.SetCurrentItem(1373, 1);
        // 1943 is made visible on purpose, because the panel is expected to hide it.
        wizard->Controls().Show(1943, true);
        wizard->ShowOcclusalRimPanel();
        for (const auto& pair : texts)
            EXPECT_EQ(Text(pair[1]), StrPrintf("%d", pair[0]));
        EXPECT_EQ(Window().GetCheck(1959), 1);
        EXPECT_EQ(Window().GetCheck(1960), 0);
        EXPECT_EQ(Window().GetCheck(1961), notch);
        EXPECT_EQ(Window().GetCurrentItem(W::IdNotchType), 1);
        // The distance and the list of notch types are usable just while the notch is ticked,
        // which is why the test runs with both states.
        EXPECT_EQ(Window().IsControlEnabled(1957), notch == 1);
        EXPECT_EQ(Window().IsControlEnabled(W::IdNotchType), notch == 1);
        EXPECT_FALSE(wizard->Controls().IsShown(1943));
        for (const int id : {1941, 1944, 1957, 1963, 1964, 1965})
            EXPECT_TRUE(wizard->Controls().IsShown(id)) << id;
        rim->DestroyWindow();
        CloseWithoutQuestion();
    }
}

TEST_F(KerbixPanelsTest, BoundarySegmentsInPaletteOrderWithTheirValues)
{
    // Builds a contour whose value rises by 0.125 from point to point, starting at 0.5, so a
    // label's text tells which point it was read from. The marked points start segments.
    const auto curve = [](int points, std::vector<int> marked) {
        auto cloud = Curve(points);
        for (int i = 0; i < points; ++i)
            cloud->m_vPoints[static_cast<size_t>(i)].nx = 0.5f + 0.125f * static_cast<float>(i);
        for (const int m : marked)
            cloud->m_vPoints[static_cast<size_t>(m)].ny = 1.0f;
        return cloud;
    };
    // Without marks there are no segments, and the contour is drawn as a plain curve.
    EXPECT_TRUE(W::PlanBoundarySegments(*curve(5, {})).empty());

    // One marked point: a segment from it to itself, labelled there.
    auto one = W::PlanBoundarySegments(*curve(6, {4}));
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].first, 4);
    EXPECT_EQ(one[0].end, 4);
    EXPECT_EQ(one[0].label, 4);
    // Point 4 carries 0.5 + 4 x 0.125 = 1.00.
    EXPECT_EQ(one[0].text, "1.00");
    EXPECT_EQ(one[0].colour, CORVAView::GetPaletteColor(3));

    // Nine marked points: the ninth segment wraps to the first point and
    // takes the first colour again; labels at the middle of each run.
    std::vector<int> marks = {0, 2, 4, 6, 8, 10, 12, 14, 16};
    auto nine = W::PlanBoundarySegments(*curve(20, marks));
    ASSERT_EQ(nine.size(), 9u);
    // Eight colours are used in this order, and the ninth segment starts again with entry 3.
    const int palette[9] = {3, 0, 1, 2, 11, 12, 6, 8, 3};
    for (size_t n = 0; n < 9; ++n) {
        EXPECT_EQ(nine[n].first, marks[n]);
        EXPECT_EQ(nine[n].colour, CORVAView::GetPaletteColor(palette[n])) << n;
    }
    // The contour is closed, so the last segment ends where the first one begins.
    EXPECT_EQ(nine[8].end, 0);
    EXPECT_EQ(nine[0].label, 1);
    EXPECT_EQ(nine[8].label, 18);   // 16 + 4 / 2
    // The text is the value at the label's point: 0.5 + 18 x 0.125 = 2.75. Point 16, where the
    // segment starts, would give 2.50.
    EXPECT_EQ(nine[8].text, "2.75");
    NumericLocale::Scope german(NumericLocale::German);
    EXPECT_EQ(W::PlanBoundarySegments(*curve(6, {4}))[0].text, "1,00");
}

// The contour read back from a headless context looking down on it: each
// segment in its palette colour, the unmarked curve in its own colour.
TEST_F(KerbixPanelsTest, BoundarySegmentsAreDrawnInTheirColours)
{
    constexpr int kSize = 64;
    constexpr float kHalf = 8.0f;
    GLContext gl(kSize, kSize);
    ASSERT_TRUE(gl.IsValid()) << gl.Error();
    gl.MakeCurrent();
    Open(5);
    td.views.Main().LookDownZ(0.0f, 0.0f, kHalf, kSize, kSize);
    // Converts a position on the contour's plane to a pixel. The view is 16 units wide on 64
    // pixels, four pixels per unit, so x = 0 gives 32 and y = -5 gives 12, counted from the
    // bottom.
    const auto pixelAt = [&](float x, float y) {
        const int px = static_cast<int>((x + kHalf) / (2.0f * kHalf) * kSize);
        const int py = static_cast<int>((y + kHalf) / (2.0f * kHalf) * kSize);
        return gl.ReadPixel(px, py);
    };
    CObjPtCloud square;
    const float corners[4][2] = {{-5, -5}, {5, -5}, {5, 5}, {-5, 5}};
    for (const auto& c : corners) {
        const float p[3] = {c[0], c[1], 0.0f};
        square.m_vPoints.push_back(CORVAPt::At(p));
    }
    // The pixels read below lie in the middle of a side, 20 pixels from the nearest corner. Points
    // of this size at the corners cannot cover them, so the lines in between are what is tested.
    square.SetPointSize(8.0f);
    square.SetColor(0x00FF00);   // green (red in the low byte)
    square.ComputeBoundingBox();
    const auto draw = [&] {
        gl.SetupOrtho(-kHalf, kHalf, -kHalf, kHalf);
        wizard->DrawBoundarySegments(square);
        // Drawing has to be finished before pixels are read back.
        glFinish();
    };
    draw();
    auto c = pixelAt(0.0f, -5.0f);
    EXPECT_GT(c[1], c[0]);
    EXPECT_GT(c[1], c[2]);
    // Marks at corners 0 and 2 split the square in two: the first segment takes the lower and
    // right side, the second the upper and left side back to corner 0.
    square.m_vPoints[0].ny = 1.0f;
    square.m_vPoints[2].ny = 1.0f;
    draw();
    const auto yellow = pixelAt(0.0f, -5.0f);   // segment 0 -> 2, palette entry 3
    const auto red = pixelAt(0.0f, 5.0f);       // segment 2 -> 0, palette entry 0
    // The colours are compared channel against channel with a margin of 10, so the test does not
    // depend on exact values after blending or smoothing.
    EXPECT_GT(yellow[0], yellow[2] + 10);
    EXPECT_GT(yellow[1], yellow[2] + 10);
    EXPECT_GT(red[0], red[1] + 10);
    EXPECT_GT(red[0], red[2] + 10);
    // The middle stays black: the contour is drawn as an outline and not filled.
    EXPECT_EQ(pixelAt(0.0f, 0.0f)[0] + pixelAt(0.0f, 0.0f)[1] + pixelAt(0.0f, 0.0f)[2], 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(KerbixPanelsTest, ImplantChoiceIsLoggedUpToTheFirstIndexOutOfRange)
{
    FillMaterials(td.app.m_MaterialTable);
    FillImplants(td.app.m_ImplantTable);
    Open();
    // Names are logged as the library holds them, so " OFFEN " brings its own blanks. The line
    // break comes with a complete choice; if an index is out of range, the text stops before it. A
    // system of -1 means user-defined and is replaced by the position of that entry, 2, while the
    // invalid 5 stays as it is.
    const struct {
        int32_t choice[4];
        const char* log;
        int32_t system;   // the choice's system afterwards
    } cases[] = {
        {{0, 0, 0, 1}, "SysA + TypeA +  OFFEN  + L10\n", 0},
        {{0, 0, 1, 5}, "SysA + TypeA + geschlossen", 0},
        {{0, 3, 0, 0}, "SysA", 0},
        {{5, 0, 0, 0}, "", 5},
        {{-1, 0, 0, 0}, "User-defined\n", 2},
    };
    for (const auto& c : cases) {
        td.CaptureLog();
        // The call may change the system index, so it gets a copy and the table stays constant.
        int32_t choice[4] = {c.choice[0], c.choice[1], c.choice[2], c.choice[3]};
        wizard->LogImplantChoice(choice);
        EXPECT_EQ(td.LogText(), c.log);
        EXPECT_EQ(choice[0], c.system);
    }
}

TEST_F(KerbixPanelsTest, DeletionModesSwapTheirButtons)
{
    Open();
    // The pairs are the button that starts a deletion mode and the one that ends it. One of the
    // two is visible at a time, and they must swap back after the mode ends.
    for (const auto& [select, cancel] : {std::pair{1880, 1939}, std::pair{1937, 1940}, std::pair{1989, 1994}}) {
        wizard->OnCommand(select, NotifyClicked);
        EXPECT_FALSE(wizard->Controls().IsShown(select));
        EXPECT_TRUE(wizard->Controls().IsShown(cancel));
        wizard->OnCommand(cancel, NotifyClicked);
        EXPECT_TRUE(wizard->Controls().IsShown(select));
        EXPECT_FALSE(wizard->Controls().IsShown(cancel));
    }
}

TEST_F(KerbixPanelsTest, AreaPanelsTakeTheDrawingFrameForCatalogueMaterials)
{
    FillMaterials(td.app.m_MaterialTable);
    // Area panels belong to step 7, so the results of the steps before it and the merged tray have
    // to exist first.
    AddResultsBefore(8);
    AddMesh("MergedTray");
    for (const bool userDefined : {false, true}) {
        for (const bool holes : {true, false}) {
            SCOPED_TRACE(::testing::Message() << userDefined << " " << holes);
            Open(7);
            if (userDefined)
                wizard->SetImplantPanelDefaults(td.app.m_nUserDefinedMaterialCode);
            const int group = holes ? 1893 : 1887;
            const int ok = holes ? 130 : 1891;
            const int cancel = holes ? 1903 : 1892;
            const int field = holes ? 1900 : 1888;
            const CKerbixWizardControls& controls = wizard->Controls();
            // Both rectangles are read before the panel is shown, because these controls are
            // hidden by it and their places are handed on to the new ones.
            const KerbixRect frame = controls.GetRect(1881);
            const KerbixRect row = controls.GetRect(1882);
            {
                CCastRetentionAreaDlg tool;
                // Mode 18 goes with the hole panel and mode 17 with the retention panel.
                tool.m_nMode = holes ? 18 : 17;
                if (holes)
                    wizard->ShowHoleAreaPanel(tool);
                else
                    wizard->ShowRetentionAreaPanel(tool);
                // The tool is destroyed at the end of this block, so the views get the wizard back
                // while it still exists.
                td.views.SetInteractionElement(wizard);
            }
            EXPECT_FALSE(controls.IsShown(1881));
            EXPECT_FALSE(controls.IsShown(1882));
            EXPECT_TRUE(controls.IsShown(group));
            EXPECT_TRUE(controls.IsShown(ok));
            EXPECT_TRUE(controls.IsShown(cancel));
            // The value field is offered for the user-defined material alone; for a catalogue
            // material it stays hidden.
            EXPECT_EQ(controls.IsShown(field), userDefined);
            // With the value field visible, the group and its buttons keep their places from the
            // dialog's own layout.
            if (userDefined) {
                EXPECT_EQ(controls.GetRect(group), wizard->SavedRect(group));
                EXPECT_EQ(controls.GetRect(ok), wizard->SavedRect(ok));
            } else {
                // Without the value field the group takes the drawing frame. The buttons move to
                // the row of control 1882 but keep their left edge and width, so they change their
                // height position and nothing else.
                EXPECT_EQ(controls.GetRect(group), frame);
                for (const int id : {ok, cancel}) {
                    EXPECT_EQ(controls.GetRect(id).top, row.top);
                    EXPECT_EQ(controls.GetRect(id).bottom, row.bottom);
                    EXPECT_EQ(controls.GetRect(id).left, wizard->SavedRect(id).left);
                    EXPECT_EQ(controls.GetRect(id).Width(), wizard->SavedRect(id).Width());
                }
            }
            CloseWithoutQuestion();
        }
    }
}

// ---- occlusal plane ------------------------------------------------------------------------

TEST_F(KerbixPanelsTest, WheelMovesTheOcclusalPlaneWithinItsBound)
{
    Open();
    auto plane = Triangle(0.0f);
    // The pointer is taken before the mesh is moved into the document, since the unique_ptr is
    // empty afterwards.
    CObjTriMesh* planeMesh = plane.get();
    Add(std::move(plane), "OccPlane");
    // The second point of this curve stores the plane's offset in nx. It is a plain number there
    // and not part of a direction.
    CObjPtCloud* arrow = static_cast<CObjPtCloud*>(Add(Curve(2), "OccPlaneDir"));
    // One notch of 120 moves the plane by 0.1. At an offset of 30.05 a step further out is
    // consumed but moves nothing, while a step back is carried out. In another step of the wizard,
    // or with the cursor off the plane, the wheel is left to others.
    const struct {
        int step;
        int hover;
        float offset;
        int delta;
        bool consumed;
        float moved;   // z of the plane afterwards
    } cases[] = {
        {4, 1, 0.0f, 120, true, 0.1f},     {4, 1, 0.0f, -240, true, -0.2f},   {4, 1, 30.05f, 120, true, 0.0f},
        {4, 1, 30.05f, -120, true, -0.1f}, {4, 1, -30.05f, -120, true, 0.0f}, {3, 1, 0.0f, 120, false, 0.0f},
        {5, 1, 0.0f, 120, false, 0.0f},    {4, -1, 0.0f, 120, false, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.step << " " << c.offset << " " << c.delta);
        for (CORVAPt& p : planeMesh->m_vPoints)
            p.z = 0.0f;
        arrow->m_vPoints[1].nx = c.offset;
        // A different number in ny shows that the move writes the offset alone.
        arrow->m_vPoints[1].ny = 0.5f;
        wizard->m_nStep = c.step;
        wizard->m_nPlaneHover = c.hover;
        wizard->m_bWheelMoving = false;
        EXPECT_EQ(wizard->OnMouseWheel(0, c.delta, 0, 0), c.consumed);
        EXPECT_NEAR(planeMesh->m_vPoints[0].z, c.moved, 1e-5f);
        EXPECT_NEAR(arrow->m_vPoints[1].nx, c.offset + c.moved, 1e-5f);
        EXPECT_FLOAT_EQ(arrow->m_vPoints[1].ny, 0.5f);
        EXPECT_EQ(wizard->m_bWheelMoving, c.consumed);
        if (c.consumed) {
            // A wheel move has no end of its own, so a single timer marks it. When it fires, the
            // moving state ends and the timer is stopped.
            EXPECT_EQ(td.services.timers.Running(), 1);
            // The timer's end of the move.
            td.services.timers.FireAll();
            EXPECT_FALSE(wizard->m_bWheelMoving);
            EXPECT_EQ(td.services.timers.Running(), 0);
        }
    }
}

TEST_F(KerbixPanelsTest, DragTiltsTheOcclusalPlaneAboutItsCentre)
{
    Open();
    td.app.m_Settings.m_fAlignFactor = 0.5f;
    // The view is 200 pixels wide, and the angle is scaled by that: a drag over the full width
    // would be pi times the align factor.
    td.views.Main().LookDownZ(0.0f, 0.0f, 50.0f, 200, 200);
    auto plane = Triangle(0.0f);
    CObjTriMesh* planeMesh = plane.get();
    Add(std::move(plane), "OccPlane");
    CObjPtCloud* arrow = static_cast<CObjPtCloud*>(Add(Curve(2), "OccPlaneDir"));
    arrow->m_vPoints[1].nx = 1.5f;
    wizard->m_bModified = false;
    const float insertion[3] = {0.0f, 0.0f, 1.0f};
    // A drag of 10 pixels across turns the plane by 10 pi / 200 x 0.5 about
    // the axis in the plane across the drag, through the plane's centre.
    wizard->TiltOcclusalPlane(10, 0, insertion);
    // 10 x pi / 200 x 0.5 is about 0.079, so the corner at x = 10 goes to x = 9.97 and 0.78 away
    // from the plane.
    const float angle = 10.0f * 3.1415927f / 200.0f * 0.5f;
    const CORVAPt& corner = planeMesh->m_vPoints[1];
    EXPECT_NEAR(corner.x, 10.0f * std::cos(angle), 1e-3f);
    // The sign is left open: the test fixes the size of the tilt, not its direction.
    EXPECT_NEAR(std::fabs(corner.z), 10.0f * std::sin(angle), 1e-3f);
    EXPECT_NEAR(planeMesh->m_vPoints[0].x, 0.0f, 1e-4f);
    EXPECT_NEAR(planeMesh->m_vPoints[0].z, 0.0f, 1e-4f);
    // Corners 0 and 2 lie on the turning axis at x = 0, so they must not move.
    EXPECT_NEAR(planeMesh->m_vPoints[2].y, 10.0f, 1e-3f);
    // The arrow's offset value is no direction: it stays as it was.
    EXPECT_FLOAT_EQ(arrow->m_vPoints[1].nx, 1.5f);
    EXPECT_TRUE(wizard->m_bModified);
}

TEST_F(KerbixPanelsTest, ControlPointPickPrefersTheContourAndSkipsDetachedEditors)
{
    constexpr float kHalf = 12.0f;
    constexpr int kPixels = 480;
    // Both helpers give window pixels with y counted from the top. At 20 pixels per unit, x = 5
    // becomes 340 and y = 0 becomes 240.
    const auto px = [](float x) { return static_cast<int>(std::lround((x + kHalf) * kPixels / (2.0f * kHalf))); };
    const auto py = [](float y) { return static_cast<int>(std::lround((kHalf - y) * kPixels / (2.0f * kHalf))); };
    td.views.Main().LookDownZ(0.0f, 0.0f, kHalf, kPixels, kPixels);
    CObjTriMesh plate = MakeSquareGrid(40, 20.3f);
    // The search grid has to exist before the editors are attached to the plate. Its cells are
    // three average edges wide.
    plate.GetMeshGrid(3.0f * plate.GetAverageEdgeLength());
    // Lines every 0.1 mm with control points at their ends and middle.
    const auto line = [](float x0) {
        CObjPtCloud curve;
        for (int i = 0; i <= 60; ++i) {
            const float p[3] = {x0 + 0.1f * static_cast<float>(i), 0.013f, 0.0f};
            const float n[3] = {0.0f, 0.0f, 1.0f};
            // Points 0, 30 and 60 belong to control points, the rest carry -1. The contour can
            // thus be picked at x = -8, -5 and -2, the local curves at 2, 5 and 8.
            curve.AddPoint(CORVAPt::At(p, i % 30 == 0 ? 0 : -1, n));
        }
        curve.ComputeBoundingBox();
        return curve;
    };
    // The hidden and the local curve lie on top of each other, so a pick at x = 5 would find both.
    // Which one answers depends on the detached flag alone.
    CObjPtCloud contour = line(-8.0f);
    CObjPtCloud hidden = line(2.0f);
    CObjPtCloud local = line(2.0f);
    Open(4);
    wizard->m_ContourEditor.Attach(&contour, &plate, 0);
    wizard->m_ContourEditor.SetCurve(&contour, 1);
    for (CObjPtCloud* curve : {&hidden, &local}) {
        auto editor = std::make_unique<CORVAControlPointCorrection>();
        editor->Attach(curve, &plate, 0);
        editor->SetCurve(curve, 1);
        wizard->m_LocalCurveEditors.push_back(std::move(editor));
    }
    wizard->m_LocalCurveEditors[0]->m_cDetached = 1;

    // The result is the position among the local editors. Position 0 is detached and skipped, so 1
    // is returned.
    EXPECT_EQ(wizard->PickContourControlPoint(px(5.0f), py(0.0f)), 1);
    EXPECT_GE(wizard->m_LocalCurveEditors[1]->m_nSelected, 0);
    // -1 stands for the contour itself. Picking it also clears the selection in the local editor,
    // so two curves are never selected together here.
    EXPECT_EQ(wizard->PickContourControlPoint(px(-5.0f), py(0.0f)), -1);
    EXPECT_EQ(wizard->m_LocalCurveEditors[1]->m_nSelected, -1);
    EXPECT_EQ(wizard->PickContourControlPoint(px(0.0f), py(8.0f)), W::NoCurveSelected);
    // With the contour detached, the same place that was hit before gives no curve at all.
    wizard->m_ContourEditor.m_cDetached = 1;
    EXPECT_EQ(wizard->PickContourControlPoint(px(-5.0f), py(0.0f)), W::NoCurveSelected);
    // The editors point to curves and a plate that are local to this test, while the wizard lives
    // on after it. They have to be released before those objects go.
    wizard->m_ContourEditor.Attach(nullptr, nullptr, 0);
    wizard->m_LocalCurveEditors.clear();
}

TEST_F(KerbixPanelsTest, OcclusalPlaneArrowIsHitWithinTenPixels)
{
    constexpr float kHalf = 12.0f;
    constexpr int kPixels = 480;
    const auto px = [](float x) { return static_cast<int>(std::lround((x + kHalf) * kPixels / (2.0f * kHalf))); };
    const auto py = [](float y) { return static_cast<int>(std::lround((kHalf - y) * kPixels / (2.0f * kHalf))); };
    td.views.Main().LookDownZ(0.0f, 0.0f, kHalf, kPixels, kPixels);
    Open(4);
    CObjPtCloud arrow;
    for (const float x : {0.0f, 10.0f}) {
        const float p[3] = {x, 0.0f, 0.0f};
        arrow.AddPoint(CORVAPt::At(p));
    }
    arrow.SetVisible(1);
    // The radius is the world length of a 10-pixel diagonal step (0.71 mm here).
    const struct {
        // One pixel is 24 / 480 = 0.05 units, so the radius is 10 x 0.05 x 1.41 = 0.71. A distance
        // of 0.5 beside the arrow hits and 1.0 misses. Beyond the ends nothing is hit, even at x =
        // -0.5, which is closer than the radius.
        float x, y;
        int hit;
    } cases[] = {{5.0f, 0.0f, 1}, {5.0f, 0.5f, 1}, {5.0f, 1.0f, -1}, {11.0f, 0.0f, -1}, {-0.5f, 0.0f, -1}};
    for (const auto& c : cases)
        EXPECT_EQ(wizard->HitOcclusalPlaneHandle(arrow, px(c.x), py(c.y)), c.hit) << c.x << " " << c.y;
    // A hidden arrow must not catch the mouse, even with the cursor right on it.
    arrow.SetVisible(0);
    EXPECT_EQ(wizard->HitOcclusalPlaneHandle(arrow, px(5.0f), py(0.0f)), -1);
}

// ---- base elements -------------------------------------------------------------------------

TEST_F(KerbixPanelsTest, BaseElementsBuildTheGeometryPackage)
{
    const std::string out = folder.string();
    ASSERT_TRUE(W::BuildBaseConeMesh(out));
    ASSERT_TRUE(W::BuildBaseDiscMesh(out));
    ASSERT_TRUE(W::BuildBaseCubeMesh(out));
    // The folder does not exist, so the file cannot be written and the function has to report
    // this.
    EXPECT_FALSE(W::BuildBaseCubeMesh((folder / "missing" / "folder").string()));

    // The archive is written with the password the loader takes from the settings, so this checks
    // writer and reader together.
    orvena::document::ZipWriter writer(td.app.m_Settings.GetPasswords().m_strSurfData);
    for (const char* name : {"BaseCone.ois", "BaseDisc.ois", "BaseCube.ois"}) {
        std::FILE* file = std::fopen((folder / name).c_str(), "rb");
        ASSERT_NE(file, nullptr) << name;
        std::vector<uint8_t> bytes;
        for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
            bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(file);
        ASSERT_TRUE(writer.AddEntry(name, bytes));
    }
    std::vector<uint8_t> archive;
    ASSERT_TRUE(writer.Finish(archive));
    const std::filesystem::path program = folder / "program";
    std::filesystem::create_directories(program);
    {
        std::FILE* file = std::fopen((program / "SurfData.bin").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fwrite(archive.data(), 1, archive.size(), file);
        std::fclose(file);
    }
    // The loader looks for the package in the program folder, so that is switched once the file is
    // complete.
    td.app.SetProgramFolder(program);

    // The numbers describe the meshes as built. The cube's 12 triangles are two for each of its
    // six sides, and its z range of -5 to 6 is not symmetrical about 0.
    const struct {
        const char* name;
        int points, triangles;
        float zMin, zMax;
    } cases[] = {{"BaseCone.ois", 5000, 9800, 0.0f, 4.9f},
                 {"BaseDisc.ois", 401, 700, 0.0f, 0.0f},
                 {"BaseCube.ois", 8, 12, -5.0f, 6.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CObjTriMesh mesh;
        ASSERT_EQ(CCastIO().LoadBuiltInGeometry(c.name, mesh), 0);
        EXPECT_EQ(mesh.GetNumPoints(), c.points);
        EXPECT_EQ(mesh.GetNumTriangles(), c.triangles);
        float zMin = 1e9f, zMax = -1e9f;
        for (const CORVAPt& p : mesh.m_vPoints) {
            zMin = std::min(zMin, p.z);
            zMax = std::max(zMax, p.z);
            EXPECT_EQ(p.colour, 0xD0D0C0u);
        }
        EXPECT_NEAR(zMin, c.zMin, 1e-4f);
        EXPECT_NEAR(zMax, c.zMax, 1e-4f);
        // Every triangle faces away from the centre (the disc: up).
        float centre[3] = {0.0f, 0.0f, 0.0f};
        // The mean of all points serves as the centre from which outward is measured.
        for (const CORVAPt& p : mesh.m_vPoints) {
            centre[0] += p.x / static_cast<float>(c.points);
            centre[1] += p.y / static_cast<float>(c.points);
            centre[2] += p.z / static_cast<float>(c.points);
        }
        int inward = 0;
        for (int t = 0; t < mesh.GetNumTriangles(); ++t) {
            float n[3], m[3];
            mesh.ComputeTriangleNormalAt(t, n);
            mesh.GetTriangleCenter(t, m);
            // The disc is flat, so its normals have to point up. For the others the direction is
            // first measured across the z axis. The cube adds the z part, as its top and bottom
            // have no sideways component and would otherwise give 0.
            const float outward =
                std::string(c.name) == "BaseDisc.ois" ? n[2] : n[0] * (m[0] - centre[0]) + n[1] * (m[1] - centre[1]);
            const float along = std::string(c.name) == "BaseCube.ois" ? outward + n[2] * (m[2] - centre[2]) : outward;
            // A value of exactly 0 counts as wrong too, which also catches a triangle without an
            // area.
            if (along <= 0.0f)
                ++inward;
        }
        EXPECT_EQ(inward, 0);
    }
}

}   // namespace
}   // namespace orvena::test
