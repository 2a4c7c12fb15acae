#pragma once
// The document: the one object list of the program with its one-step undo,
// the order record, the selections that hand objects to commands, and the
// state that tools and the tray wizard share with it. It lives from start-up
// to exit; new orders, opened orders and Clear All empty it in place.
//
// Members live in two libraries. The objects library, in
// src/objects/document/: CORVADoc.cpp (objects entering and leaving, views,
// settings, life cycle), CORVADoc_Collect.cpp (selection store, collectors)
// and CORVADoc_Properties.cpp (object properties, named-object lookups). The
// document library, in src/document/: CORVADoc_Selection.cpp (selection
// gathering and the dispatcher hand-off: the SelectObjects* members,
// ChooseObjectsModal, EnableIfObjectsOfKinds), CORVADoc_Brightness.cpp
// (ShowBrightness) and CORVADoc_Orders.cpp (the order and file commands); a
// program without the document library cannot call them.
//
// Changing the document: start an undo step (BeginUndoStep or m_Undo.BeginStep
// with the operation's name), add results with AddObject, take objects out
// with m_Objects.RemoveById followed by m_Undo.AddRemovedObject, then redraw
// with UpdateAllViews (hint 0 when the set of objects changed wholesale, 1
// otherwise). A command that turns each selected object into a result runs
// through RunObjectCommand (ObjectCommand.h), which does all of this.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "objects/CORVADataStructure.h"
#include "objects/document/CORVAUndo.h"
#include "objects/document/CORVAUndoSink.h"
#include "objects/document/OrderRecord.h"

class CORVAObject;
class CObjPtCloud;
class CORVASettings;
class CORVAView;
class CORVAViewSet;
class CORVAWorkflowState;

namespace orvena::document {
struct CmdUI;
}

class CORVADoc {
public:
    // Constructs the empty document: empty list and undo step, cleared order
    // record, mosaic flags from "MosaicOn". Makes the core's job window able
    // to set the busy flag.
    CORVADoc();
    virtual ~CORVADoc();
    CORVADoc(const CORVADoc&) = delete;
    CORVADoc& operator=(const CORVADoc&) = delete;

    // ---- objects entering and leaving (CORVADoc.cpp) ----------------------------------

    // Adds `object` to the list (next id, mosaic index = id) and makes it
    // visible. With a source, the object takes over the source's name and
    // status text, and when both are of one kind its colour, display mode and
    // draw flags; in any case its mosaic index, point size, attached integers
    // and parameter record. The new id then goes to the undo step, and unless
    // keepSource is 1 the source leaves the list into the undo step. Without
    // a source nothing is recorded: callers that want Undo to take the object
    // out record its id with m_Undo.AddCreatedObjectId.
    void AddObject(CORVAObject* source, CORVAObject* object, int keepSource);
    // Appends an object keeping its id (workspace readers), then sets the
    // mosaic flag of every point cloud (kinds 1 and 17) to the clouds'
    // mosaic switch.
    void AppendObject(CORVAObject* object);
    // Appends an object taken out before, keeping its id, then applies all
    // four mosaic flags (used by Undo).
    void RestoreObject(CORVAObject* object);
    // Writes the four category flags into the mosaic flag of every object of
    // those categories; objects of other kinds keep theirs.
    void ApplyMosaicFlags();
    // Starts a new undo step named after the operation; the previous step's
    // objects are deleted for good.
    void BeginUndoStep(const std::string& label);

    CORVADataStructure& GetObjects() { return m_Objects; }
    const CORVADataStructure& GetObjects() const { return m_Objects; }

    // Where AddObject reports; the document's own undo step unless replaced.
    // Null: sources taken out of the list are kept by the document until it
    // is destroyed.
    void SetUndoSink(CORVAUndoSink* sink) { m_pUndoSink = sink; }
    CORVAUndoSink* GetUndoSink() const { return m_pUndoSink; }
    const std::vector<std::unique_ptr<CORVAObject>>& GetRemovedObjects() const { return m_RemovedObjects; }

    // ---- views, settings and life cycle (CORVADoc.cpp) --------------------------------

    // The views showing the document (not owned); null: no views.
    void SetViewSet(CORVAViewSet* views) { m_pViews = views; }
    CORVAViewSet* GetViewSet() const { return m_pViews; }
    // Redraws all views with the hint (no sender view).
    void UpdateAllViews(int hint);
    // Redraws every view after a change of the current tool's overlay alone.
    void RedrawViewOverlays();
    // After a change of the objects' drawing inside a world box alone (x0, x1,
    // y0, y1, z0, z1): the views render that part anew over their kept frames.
    void RedrawViewParts(const float box[6]);
    // The program settings in force (not owned); without them "ForceObjSel"
    // is read from the profile and "MosaicOn" is 0.
    void SetSettings(const CORVASettings* settings) { m_pSettings = settings; }
    const CORVASettings* GetSettings() const { return m_pSettings; }
    int GetForceObjSel() const;
    int GetMosaicOn() const;

    // A tool dialog calls it on OK right after setting m_bChanged; it does nothing.
    void OnToolCommitted() {}
    bool OnNewDocument() { return true; }
    // Before the document is closed or replaced: a running tool that refuses
    // to close stops it (0); otherwise the tool is told to close and the
    // answer is 1.
    int SaveModified();
    // Empties the document for a new or opened order: with at least one
    // object, deletes them all (ids restart at 0), empties the undo step,
    // resets the active view, deletes its temporary objects and redraws with
    // hint 0; in any case clears the order record and the changed flag.
    void ResetForNewOrder();
    // Clear All Objects: deletes every object (no question, cannot be
    // undone), clears the order record and the changed flag, resets the
    // active view, sets the mosaic flags to "MosaicOn" and redraws with hint 0.
    void OnClearAll();
    // Empties the three selections (pointers only).
    void ClearSelections();

    // ---- selection gathering and hand-off (CORVADoc_Selection.cpp, document library) ---

    // Gathers the candidates of a command and hands them to the dispatcher:
    // one candidate at once (unless "ForceObjSel" is 1), several through the
    // modeless selection dialog. Modes: 0 and 1 every object matching the
    // kinds whose id is not in the exclusion list (1: single-object dialog);
    // 2 hidden and 3 visible matching objects, never "RetentionOffset".
    // Without candidates nothing changes.
    void SelectObjectsAndRun(const std::string& title, const std::vector<int>& kinds, int commandId, int slot, int mode,
                             const std::vector<CORVAObject*>* exclusion = nullptr);
    // Slot 1, several-object dialog: matching objects whose display mode
    // differs from `displayMode`.
    void SelectObjectsByDisplayMode(const std::string& title, const std::vector<int>& kinds, int commandId,
                                    int displayMode);
    // Slot 1: the unlocked objects with that status text; mode 1 uses the
    // single-object dialog.
    void SelectObjectsByStatus(const std::string& title, const std::string& status, int commandId, int mode);
    // As SelectObjectsByStatus, only objects with a parameter record.
    void SelectObjectsWithParamsByStatus(const std::string& title, const std::string& status, int commandId, int mode);
    // The modal chooser: appends the chosen objects and returns their number
    // (0 on Cancel or without candidates).
    int ChooseObjectsModal(const std::string& title, const std::vector<int>& kinds, std::vector<CORVAObject*>& out);
    // Disabled while busy; otherwise enabled exactly when an unlocked object
    // of a listed kind exists (any unlocked object for -1).
    void EnableIfObjectsOfKinds(const std::vector<int>& kinds, orvena::document::CmdUI& ui) const;

    // ---- selection store and collectors (CORVADoc_Collect.cpp) -----------------------

    // Copies the objects into the selection named by m_nSelectionSlot (1 to
    // 3); any other slot stores nothing.
    void StoreSelection(const std::vector<CORVAObject*>& objects);
    // Drops from the three selections every entry whose object is no longer
    // in the object list, without touching the entry: the id stored beside
    // each stored pointer tells an object from a later one at the same
    // address. An entry that StoreSelection did not store (written by hand)
    // is taken as it stands. Returns the number of entries dropped.
    int DropStaleSelections();
    // The selection vector of slot 1 to 3, or null.
    std::vector<CORVAObject*>* GetSelection(int slot);

    // Kind lists: object kind codes; -1 alone stands for every unlocked object.
    static bool MatchesKinds(const CORVAObject& object, const std::vector<int>& kinds);
    // Whether an unlocked object matching the kinds exists (locked objects never count).
    bool HasUnlockedObjectsOfKinds(const std::vector<int>& kinds) const;

    // The collectors append in list order and return the output's size
    // (CollectVisibleObjects: the number appended).
    int CollectObjects(const std::vector<int>& kinds, std::vector<CORVAObject*>& out,
                       const std::vector<CORVAObject*>* exclusion = nullptr) const;
    int CollectObjectsByVisibility(const std::vector<int>& kinds, std::vector<CORVAObject*>& out, int visible) const;
    int CollectObjectsByDisplayMode(const std::vector<int>& kinds, std::vector<CORVAObject*>& out,
                                    int displayMode) const;
    // Visible objects of a listed kind, or every visible one for -1 (locked included).
    int CollectVisibleObjects(const std::vector<int>& kinds, std::vector<CORVAObject*>& out) const;
    int CollectClouds(std::vector<CORVAObject*>& out) const;
    int CollectMeshes(std::vector<CORVAObject*>& out) const;
    int CollectCurves(std::vector<CORVAObject*>& out) const;
    int CollectSurfaces(std::vector<CORVAObject*>& out) const;
    int CollectPrimitives(std::vector<CORVAObject*>& out) const;

    // ---- object properties and named-object lookups (CORVADoc_Properties.cpp) --------

    // The colour dialog on the objects' common colour (white when they
    // differ); OK gives every object the chosen colour. The caller redraws.
    void ChooseObjectsColor(const std::vector<CORVAObject*>& objects);
    // The point-size dialog (1 to 10) on the common whole-number size (1 when
    // they differ); every change applies at once, any end but OK restores the
    // sizes the objects had.
    void ChooseObjectsPixelSize(const std::vector<CORVAObject*>& objects);
    // The rename dialog for each object in turn; Cancel stops at that object.
    void RenameObjects(const std::vector<CORVAObject*>& objects);
    // For each given object, the first gathered object of the kinds with the
    // same name whose lower-case status text equals `status`. True when every
    // given object found one.
    bool FindMatchingObjects(const std::vector<int>& kinds, const std::vector<CORVAObject*>& given,
                             std::vector<CORVAObject*>& out, const std::string& status) const;
    // Display mode of every unlocked "CastConst" object, then of every
    // unlocked "RetentionOffset".
    void SetCastObjectsDisplayMode(int displayMode);
    CORVAObject* FindFixedModel(bool preferGingiva) const;
    CORVAObject* FindWorkModel() const;
    CORVAObject* FindTrayObject() const;

    // ---- order and file commands (CORVADoc_Orders.cpp, document library) -------------

    // New Order: with an order folder (asked for when none is set), empties
    // the document and the order record, then opens the tray wizard.
    void OnNewOrder();
    // Open Order: as New Order, then the Open Order dialog and the chosen order.
    void OnOpenOrder();
    // Export Object: the unlocked "FinalConstruction" with the status
    // "CastConst", reduced (the unreduced object when that fails), written as
    // binary STL; order state 3 and the changed flag only after the write.
    void OnExportObject();
    // Update Libraries: the chosen "implants.bin" and "materials.bin" go to
    // the shared library folder and are loaded again; a summary is shown.
    void OnUpdateLibraries();

    // ---- brightness display (CORVADoc_Brightness.cpp, document library) --------------

    // Each point's tag becomes its luminance × 1000, capped at 255; then the
    // per-point value display opens on the cloud (through the installed hook).
    void ShowBrightness(CObjPtCloud& cloud);

    // ---- data, in the document's declaration order --------------------------------------

    // Mosaic switches by object category (1 = the views colour the objects
    // with the palette colour of their mosaic index).
    int32_t m_nMosaicClouds = 0;     // kinds 17 and 1
    int32_t m_nMosaicMeshes = 0;     // kinds 15, 2 and 0
    int32_t m_nMosaicCurves = 0;     // kinds 5, 8, 9 and 6
    int32_t m_nMosaicSurfaces = 0;   // kinds 3, 4, 7, 11, 12, 10 and 13
    // Read by the CT image stacks; never set.
    uint8_t m_bCTStackFlag = 0;
    // Declared before the list so that the list's objects go first at
    // destruction, then the objects the step holds.
    CORVAUndo m_Undo;
    CORVADataStructure m_Objects;
    OrderRecord m_Order;
    // 1 while a tool dialog or a timer-driven job owns the document.
    int32_t m_nBusy = 0;
    // -1 when a tool opens, 1 once it changed data; read by the Undo item.
    int32_t m_nToolUndoState = -1;
    // 0 while the curve-drawing tool is open.
    uint8_t m_bCurveToolFlag = 1;
    // The open tray wizard, or null (not owned).
    CORVAWorkflowState* m_pWorkflowDlg = nullptr;
    // The command the dispatcher runs next, and the selection it fills.
    int32_t m_nCommandId = -1;
    int32_t m_nSelectionSlot = 0;
    std::vector<CORVAObject*> m_Selection1;
    std::vector<CORVAObject*> m_Selection2;
    std::vector<CORVAObject*> m_Selection3;
    // What StoreSelection stored in each selection: every object with its id.
    struct StoredEntry {
        const CORVAObject* object;
        int32_t id;
    };
    std::vector<StoredEntry> m_SelectionIds1;
    std::vector<StoredEntry> m_SelectionIds2;
    std::vector<StoredEntry> m_SelectionIds3;
    // Set when a tool commits and by Export Object; cleared by new, opened
    // and cleared orders and by loading.
    uint8_t m_bChanged = 0;

protected:
    CORVAUndoSink* m_pUndoSink = nullptr;
    std::vector<std::unique_ptr<CORVAObject>> m_RemovedObjects;
    CORVAViewSet* m_pViews = nullptr;
    const CORVASettings* m_pSettings = nullptr;
};
