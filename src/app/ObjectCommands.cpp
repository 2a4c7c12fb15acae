/*
 * Binds the object menu and toolbar commands to a document: each registration pairs an action with
 * an update handler that sets the enabled state or check mark. Actions look objects up afresh and
 * change their visibility, display mode or flags. Update handlers may run inside an UpdatePass,
 * where the list questions of many handlers are answered from one cached walk; outside a pass each
 * handler searches for itself. Both routes must give the same answer, so a change to one needs the
 * same change in the other.
 */
#include "app/ObjectCommands.h"

#include <QApplication>

#include <functional>
#include <string>
#include <vector>

#include "app/CORVAViewWidget.h"
#include "core/CORVAApp.h"
#include "dialogs/CKerbixCustomizingForm.h"
#include "dialogs/CKerbixMaterialForm.h"
#include "document/CommandIds.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAWorkflowState.h"
#include "resources/CommandIds.h"
#include "resources/Strings.h"

namespace orvena::app {

using document::CmdUI;
using namespace orvena::cmd;

namespace {

bool Busy(const CORVADoc& doc) { return doc.m_nBusy == 1; }

std::string Title(int stringId) { return resources::LoadStdString(stringId); }

// The values are the kinds that MatchesKinds and CollectObjects accept. Surfaces are in neither
// list and are gathered separately through CollectSurfaces.
const std::vector<int> kMeshKinds = {kindTriangCloud, kindTriMesh, 0};
const std::vector<int> kCloudKinds = {kindPointCloud, kindPtCloud};

// Whether some object of the kinds shows another display mode than `mode`.
bool AnyOtherMode(const CORVADoc& doc, const std::vector<int>& kinds, int mode)
{
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (CORVADoc::MatchesKinds(*o, kinds) && o->GetDisplayMode() != mode)
            return true;
    return false;
}

// The candidates of the all-objects display commands, in their order.
std::vector<CORVAObject*> Collect(const CORVADoc& doc, const std::vector<int>& kinds)
{
    std::vector<CORVAObject*> out;
    doc.CollectObjects(kinds, out);
    return out;
}

void SetMode(const std::vector<CORVAObject*>& objects, int mode)
{
    for (CORVAObject* o : objects)
        o->SetDisplayMode(mode);
}

// An empty list counts as all in the mode, so callers test for emptiness themselves before they
// set a check mark.
bool AllInMode(const std::vector<CORVAObject*>& objects, int mode)
{
    for (const CORVAObject* o : objects)
        if (o->GetDisplayMode() != mode)
            return false;
    return true;
}

// Without a wizard the step is -1, which is also below 4; a comparison with a step therefore has
// to test the dialog pointer as well.
int WorkflowStep(const CORVADoc& doc) { return doc.m_pWorkflowDlg ? doc.m_pWorkflowDlg->GetCurrentStep() : -1; }

// The work model is hidden from the toggle while the wizard shows a step below 4.
bool WizardBeforeWorkModel(const CORVADoc& doc) { return doc.m_pWorkflowDlg && WorkflowStep(doc) < 4; }

// What the update handlers ask of the object list, from one walk: the first
// unlocked object of each tray order name (as FindByName gives it), and
// whether some unlocked object is a cast construction element, hidden, or
// shown.
struct ListFacts {
    CORVAObject* wax = nullptr;
    CORVAObject* workModel = nullptr;
    CORVAObject* occPlane = nullptr;
    CORVAObject* implantCylinder = nullptr;
    CORVAObject* channelCylinder = nullptr;
    CORVAObject* tray = nullptr;
    bool anyCastConst = false;
    bool anyHidden = false;
    bool anyShown = false;
};

ListFacts Walk(CORVADoc& doc)
{
    ListFacts f;
    // Keeps the first hit in list order, so a second object of the same name does not replace it.
    auto first = [](CORVAObject*& slot, CORVAObject* o) {
        if (!slot)
            slot = o;
    };
    for (CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext()) {
        // Locked objects count for neither the names nor the three flags, just as AnyUnlocked
        // skips them outside a pass.
        if (o->m_nLockFlag != 0)
            continue;
        const std::string& name = o->GetName();
        if (name == "WaxModel")
            first(f.wax, o);
        else if (name == "WorkModel")
            first(f.workModel, o);
        else if (name == "OccPlane")
            first(f.occPlane, o);
        else if (name == "ImpCyl")
            first(f.implantCylinder, o);
        else if (name == "ChannelCyl")
            first(f.channelCylinder, o);
        f.anyCastConst = f.anyCastConst || o->GetStatus() == "CastConst";
        // Only the value 1 means shown; any other value counts as hidden. The tests that the show
        // and hide commands pass to AnyUnlocked draw the same line.
        if (o->GetVisible() == 1)
            f.anyShown = true;
        else
            f.anyHidden = true;
    }
    // The tray comes from the document's own search, the same call the toggle command makes, so
    // the button's state and its action refer to the same object.
    f.tray = doc.FindTrayObject();
    return f;
}

// Depth counts the nested passes now open; the number identifies the current outermost pass and
// serves as the key of the cache.
int g_passDepth = 0;
unsigned g_passNumber = 0;
// Valid only for the pass and document stored with it. It holds plain pointers into the object
// list and owns nothing, so they must not be used after the pass, when objects may have been
// deleted.
struct {
    unsigned pass = 0;
    const CORVADoc* doc = nullptr;
    ListFacts facts;
} g_cache;

// The walk of the current pass; only inside a pass.
const ListFacts& Facts(CORVADoc& doc)
{
    // The document is compared too, since one pass may ask about several; switching between two
    // documents walks again at each switch. Within a pass the facts are not refreshed, so update
    // handlers must not change names, locks, status or visibility.
    if (g_cache.pass != g_passNumber || g_cache.doc != &doc) {
        g_cache.facts = Walk(doc);
        g_cache.pass = g_passNumber;
        g_cache.doc = &doc;
    }
    return g_cache.facts;
}

// Outside a pass a handler asks only what it needs.
bool InPass() { return g_passDepth > 0; }

// The slot and the name must denote the same object, because the slot is read inside a pass and
// the name is searched outside one.
CORVAObject* Named(CORVADoc& doc, CORVAObject* ListFacts::*slot, const char* name)
{
    return InPass() ? Facts(doc).*slot : doc.GetObjects().FindByName(name);
}

// The flag and the test must express the same condition: the test is ignored inside a pass and the
// flag outside it.
bool AnyUnlocked(CORVADoc& doc, bool ListFacts::*flag, const std::function<bool(const CORVAObject&)>& test)
{
    if (InPass())
        return Facts(doc).*flag;
    for (const CORVAObject* o = doc.GetObjects().GetFirst(); o; o = o->GetNext())
        if (o->m_nLockFlag == 0 && test(*o))
            return true;
    return false;
}

}   // namespace

UpdatePass::UpdatePass()
{
    // Only the outermost pass takes a new number. If it becomes 7, a pass nested in it stays at 7
    // and shares the walk already made.
    if (g_passDepth++ == 0)
        ++g_passNumber;
}

// The cache is left as it is; the next outermost pass has another number, so its first question
// replaces the old facts.
UpdatePass::~UpdatePass() { --g_passDepth; }

void ToggleThreeState(CORVAObject* object)
{
    if (!object)
        return;
    // The cycle is hidden, smooth, transparent, hidden. Showing also resets the mode, since the
    // object was transparent when it was last hidden. A visible object in some other mode, such as
    // dispWireframe, is hidden by the first click.
    if (object->GetVisible() != 1) {
        object->SetVisible(1);
        object->SetDisplayMode(dispMeshDefault);
    } else if (object->GetDisplayMode() == dispMeshDefault) {
        object->SetDisplayMode(dispTransparent);
    } else {
        object->SetVisible(0);
    }
}

void RegisterObjectCommands(CORVADoc& doc, CORVAApp& app, document::CommandTarget& target)
{
    // The handlers outlive this call and copy these pointers, so the document and the application
    // must exist for as long as the target can run them.
    CORVADoc* d = &doc;
    CORVAApp* a = &app;

    target.On(
        ID_DELETE_OBJECTS, [d] { d->SelectObjectsByStatus(Title(267), "CastConst", ID_DELETE_OBJECTS, 0); },
        [d](CmdUI& ui) {
            ui.Enable(!Busy(*d) && AnyUnlocked(*d, &ListFacts::anyCastConst,
                                               [](const CORVAObject& o) { return o.GetStatus() == "CastConst"; }));
        });

    target.On(
        ID_MOSAIC,
        [d] {
            d->m_nMosaicMeshes = d->m_nMosaicMeshes == 1 ? 0 : 1;
            d->ApplyMosaicFlags();
            d->UpdateAllViews(1);
        },
        [d](CmdUI& ui) { ui.SetCheck(d->m_nMosaicMeshes == 1 ? 1 : 0); });
    target.On(
        ID_MOSAIC_OBJECTS,
        [d] {
            // A mixed state counts as on: flags 0, 1, 0, 0 all become 0, and the next call sets
            // all four to 1. The mesh flag is shared with ID_MOSAIC, so either command can change
            // the other's mark.
            const bool any = d->m_nMosaicClouds == 1 || d->m_nMosaicMeshes == 1 || d->m_nMosaicCurves == 1 ||
                             d->m_nMosaicSurfaces == 1;
            const int32_t v = any ? 0 : 1;
            d->m_nMosaicClouds = d->m_nMosaicMeshes = d->m_nMosaicCurves = d->m_nMosaicSurfaces = v;
            d->ApplyMosaicFlags();
            d->UpdateAllViews(1);
        },
        [d](CmdUI& ui) {
            ui.SetCheck(d->m_nMosaicClouds == 1 || d->m_nMosaicMeshes == 1 || d->m_nMosaicCurves == 1 ||
                                d->m_nMosaicSurfaces == 1
                            ? 1
                            : 0);
        });

    target.On(
        ID_SHOW_OBJECTS, [d] { d->SelectObjectsAndRun(Title(533), {-1}, ID_SHOW_OBJECTS, 1, 2); },
        [d](CmdUI& ui) {
            ui.Enable(!Busy(*d) &&
                      AnyUnlocked(*d, &ListFacts::anyHidden, [](const CORVAObject& o) { return o.GetVisible() != 1; }));
        });
    target.On(
        ID_HIDE_OBJECTS, [d] { d->SelectObjectsAndRun(Title(534), {-1}, ID_HIDE_OBJECTS, 1, 3); },
        [d](CmdUI& ui) {
            ui.Enable(!Busy(*d) &&
                      AnyUnlocked(*d, &ListFacts::anyShown, [](const CORVAObject& o) { return o.GetVisible() == 1; }));
        });
    target.On(
        ID_TOGGLE_SHOW_HIDE,
        [d] {
            // Each object is flipped by itself instead of following a common state: with A shown
            // and B hidden, the result is A hidden and B shown. RetentionOffset keeps its
            // visibility.
            for (CORVAObject* o = d->GetObjects().GetFirst(); o; o = o->GetNext())
                if (o->GetName() != "RetentionOffset")
                    o->SetVisible(o->GetVisible() != 1 ? 1 : 0);
            d->UpdateAllViews(1);
        },
        [d](CmdUI& ui) { d->EnableIfObjectsOfKinds({-1}, ui); });

    // The display modes of the Objects menu, through the selection step.
    struct Display {
        int id;
        int title;
        int mode;
    };
    for (const Display& m :
         {Display{ID_DISPLAY_POINTS, 538, dispPoints}, Display{ID_DISPLAY_WIREFRAME, 537, dispWireframe},
          Display{ID_DISPLAY_FLAT, 535, dispShaded}, Display{ID_DISPLAY_GOURAUD, 536, dispMeshDefault},
          Display{ID_DISPLAY_TRANSPARENT, 539, dispTransparent},
          Display{ID_DISPLAY_FLAT_WIRE, 541, dispShadedExtras}}) {
        // The entry is captured by value because the list it comes from is gone after the loop,
        // long before a handler runs.
        target.On(
            m.id, [d, m] { d->SelectObjectsByDisplayMode(Title(m.title), kMeshKinds, m.id, m.mode); },
            [d, m](CmdUI& ui) {
                // The flat with wires entry asks only about kindTriMesh objects, so without one it
                // stays disabled even when other mesh kinds are present.
                const std::vector<int> kinds = m.id == ID_DISPLAY_FLAT_WIRE ? std::vector<int>{kindTriMesh}
                                                                            : kMeshKinds;
                // Enabled only while there is something to change: when all the meshes are already
                // in wireframe, that entry is grey and the other modes are available.
                ui.Enable(!Busy(*d) && AnyOtherMode(*d, kinds, m.mode));
            });
    }

    // The same for every object of a category at once, without asking.
    target.On(
        ID_OBJECTS_POINTS,
        [d] {
            // Surfaces take no part in the point display, neither here nor in the mark below.
            SetMode(Collect(*d, kCloudKinds), dispPoints);
            SetMode(Collect(*d, kMeshKinds), dispPoints);
            d->UpdateAllViews(1);
        },
        [d](CmdUI& ui) {
            std::vector<CORVAObject*> all = Collect(*d, kCloudKinds);
            const std::vector<CORVAObject*> meshes = Collect(*d, kMeshKinds);
            all.insert(all.end(), meshes.begin(), meshes.end());
            ui.Enable(!all.empty());
            ui.SetCheck(!all.empty() && AllInMode(all, dispPoints) ? 1 : 0);
        });
    target.On(
        ID_OBJECTS_WIREFRAME,
        [d] {
            SetMode(Collect(*d, kMeshKinds), dispWireframe);
            std::vector<CORVAObject*> surfaces;
            d->CollectSurfaces(surfaces);
            // Surfaces have their own mode for this command, and the mark has to test the same
            // pair of modes that is set here.
            SetMode(surfaces, dispShadedPrimitive);
            d->UpdateAllViews(1);
        },
        [d](CmdUI& ui) {
            const std::vector<CORVAObject*> meshes = Collect(*d, kMeshKinds);
            std::vector<CORVAObject*> surfaces;
            d->CollectSurfaces(surfaces);
            ui.Enable(!meshes.empty() || !surfaces.empty());
            // Either list may be empty and then passes its test, so a document with surfaces alone
            // is marked by the surfaces. The emptiness test keeps a document with neither from
            // being marked.
            ui.SetCheck((!meshes.empty() || !surfaces.empty()) && AllInMode(meshes, dispWireframe) &&
                                AllInMode(surfaces, dispShadedPrimitive)
                            ? 1
                            : 0);
        });
    target.On(
        ID_OBJECTS_FLAT,
        [d] {
            SetMode(Collect(*d, kCloudKinds), dispShaded);
            SetMode(Collect(*d, kMeshKinds), dispShaded);
            std::vector<CORVAObject*> surfaces;
            d->CollectSurfaces(surfaces);
            SetMode(surfaces, dispShaded);
            d->UpdateAllViews(1);
        },
        [d](CmdUI& ui) {
            // Clouds without normals cannot be shaded and do not count for the mark.
            std::vector<CORVAObject*> all;
            for (CORVAObject* o : Collect(*d, kCloudKinds))
                if (o->GetKind() != kindPtCloud || static_cast<const CObjPtCloud*>(o)->m_bHasNormals)
                    all.push_back(o);
            const std::vector<CORVAObject*> meshes = Collect(*d, kMeshKinds);
            std::vector<CORVAObject*> surfaces;
            d->CollectSurfaces(surfaces);
            // Taken after the filter above, so a document holding only clouds without normals
            // leaves the entry disabled.
            const bool any = !all.empty() || !meshes.empty() || !surfaces.empty();
            all.insert(all.end(), meshes.begin(), meshes.end());
            all.insert(all.end(), surfaces.begin(), surfaces.end());
            ui.Enable(any);
            ui.SetCheck(any && AllInMode(all, dispShaded) ? 1 : 0);
        });
    target.On(
        ID_OBJECTS_SMOOTH,
        [d] {
            SetMode(Collect(*d, kMeshKinds), dispMeshDefault);
            d->UpdateAllViews(1);
        },
        [d](CmdUI& ui) {
            const std::vector<CORVAObject*> meshes = Collect(*d, kMeshKinds);
            ui.Enable(!meshes.empty());
            ui.SetCheck(!meshes.empty() && AllInMode(meshes, dispMeshDefault) ? 1 : 0);
        });
    target.On(
        ID_OBJECTS_TRANSPARENT,
        [d] {
            SetMode(Collect(*d, kMeshKinds), dispTransparent);
            std::vector<CORVAObject*> surfaces;
            d->CollectSurfaces(surfaces);
            SetMode(surfaces, dispTransparent);
            d->UpdateAllViews(1);
        },
        [d](CmdUI& ui) {
            // The mark looks at the meshes only.
            const std::vector<CORVAObject*> meshes = Collect(*d, kMeshKinds);
            std::vector<CORVAObject*> surfaces;
            d->CollectSurfaces(surfaces);
            ui.Enable(!meshes.empty() || !surfaces.empty());
            // A document with surfaces but no meshes has the entry enabled and never marked.
            ui.SetCheck(!meshes.empty() && AllInMode(meshes, dispTransparent) ? 1 : 0);
        });
    target.On(
        ID_OBJECTS_SHADED_WIREFRAME,
        [d] {
            SetMode(Collect(*d, kMeshKinds), dispShadedExtras);
            d->UpdateAllViews(1);
        },
        [d](CmdUI& ui) {
            const std::vector<CORVAObject*> meshes = Collect(*d, kMeshKinds);
            ui.Enable(!meshes.empty());
            ui.SetCheck(!meshes.empty() && AllInMode(meshes, dispShadedExtras) ? 1 : 0);
        });

    target.On(
        ID_OBJECT_COLOR, [d] { d->SelectObjectsAndRun(Title(540), {-1}, ID_OBJECT_COLOR, 1, 0); },
        [d](CmdUI& ui) { d->EnableIfObjectsOfKinds({-1}, ui); });

    target.On(
        ID_DRAW_GRID,
        [d, a] {
            a->m_bGrid = a->m_bGrid == 1 ? 0 : 1;
            d->UpdateAllViews(1);
        },
        [a](CmdUI& ui) { ui.SetCheck(a->m_bGrid == 1 ? 1 : 0); });
    target.On(
        ID_CONTROL_POINTS, [a] { a->m_bControlPoints = a->m_bControlPoints == 1 ? 0 : 1; },
        [a](CmdUI& ui) { ui.SetCheck(a->m_bControlPoints == 1 ? 1 : 0); });

    target.On(
        ID_TOGGLE_WAX_LAYER,
        [d] {
            if (CORVAObject* wax = d->GetObjects().FindByName("WaxModel")) {
                // Two states only: any mode other than transparent becomes transparent, so a wax
                // model in wireframe goes to transparent and then to smooth. Visibility is not
                // touched, which is why the update handler requires the model to be shown.
                wax->SetDisplayMode(wax->GetDisplayMode() == dispTransparent ? dispMeshDefault : dispTransparent);
                d->UpdateAllViews(1);
            }
        },
        [d](CmdUI& ui) {
            const CORVAObject* wax = Named(*d, &ListFacts::wax, "WaxModel");
            ui.Enable(wax && wax->GetVisible() == 1);
        });
    target.On(
        ID_TOGGLE_MODEL,
        [d] {
            // The wizard's step is tested again here, so the command has no effect on the model
            // even if it arrives without its update handler. ToggleThreeState ignores the null
            // pointer.
            ToggleThreeState(WizardBeforeWorkModel(*d) ? nullptr : d->GetObjects().FindByName("WorkModel"));
            d->UpdateAllViews(1);
        },
        [d](CmdUI& ui) { ui.Enable(Named(*d, &ListFacts::workModel, "WorkModel") && !WizardBeforeWorkModel(*d)); });
    target.On(
        ID_TOGGLE_BASIS,
        [d] {
            ToggleThreeState(d->FindTrayObject());
            d->UpdateAllViews(1);
        },
        [d](CmdUI& ui) { ui.Enable((InPass() ? Facts(*d).tray : d->FindTrayObject()) != nullptr); });
    target.On(
        ID_TOGGLE_OCCLUSAL_PLANE,
        [d] {
            CORVAObject* plane = d->GetObjects().FindByName("OccPlane");
            if (!plane)
                return;
            const int visible = plane->GetVisible() == 1 ? 0 : 1;
            plane->SetVisible(visible);
            // The direction object is optional and takes the plane's new state instead of flipping
            // its own. If the plane was shown and the direction hidden, both end up hidden and are
            // in step again.
            if (CORVAObject* direction = d->GetObjects().FindByName("OccPlaneDir"))
                direction->SetVisible(visible);
            d->UpdateAllViews(1);
        },
        [d](CmdUI& ui) { ui.Enable(Named(*d, &ListFacts::occPlane, "OccPlane") != nullptr); });
    target.On(
        ID_TOGGLE_IMPLANT_CYLINDERS,
        [d] {
            std::vector<CORVAObject*> cylinders;
            d->GetObjects().CollectByName("ImpCyl", cylinders);
            d->GetObjects().CollectByName("ChannelCyl", cylinders);
            if (cylinders.empty())
                return;
            // The first collected object decides for all.
            const int visible = cylinders.front()->GetVisible() == 1 ? 0 : 1;
            // Setting one common value brings mixed cylinders into line: with the front one shown
            // and the others hidden, all are hidden, and the next call shows all.
            for (CORVAObject* c : cylinders)
                c->SetVisible(visible);
            d->UpdateAllViews(1);
        },
        [d](CmdUI& ui) {
            ui.Enable(Named(*d, &ListFacts::implantCylinder, "ImpCyl") ||
                      Named(*d, &ListFacts::channelCylinder, "ChannelCyl"));
        });

    // The logo and custom element files, and the material definitions; both
    // modal, neither while a tool keeps the document busy.
    target.On(
        ID_CUSTOMIZING,
        [d] {
            dialogs::RunCustomizingDialog(QApplication::activeWindow(), [d] {
                // The widget list includes children, so views nested inside other windows are
                // reached too; the cast gives null for other widgets. The bitmaps are reloaded
                // before the update so that the repaint can use the new logo.
                for (QWidget* w : QApplication::allWidgets())
                    if (auto* view = qobject_cast<CORVAViewWidget*>(w))
                        view->LoadLogoBitmap();
                d->UpdateAllViews(1);
            });
        },
        [d](CmdUI& ui) { ui.Enable(!Busy(*d)); });
    target.On(
        document::cmd::Materials, [] { dialogs::RunMaterialDialog(QApplication::activeWindow()); },
        [d](CmdUI& ui) { ui.Enable(!Busy(*d)); });
}

}   // namespace orvena::app
