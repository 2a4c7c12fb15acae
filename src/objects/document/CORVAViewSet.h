#pragma once
// What the document and the tools ask of the views that show the document,
// without any window system: redraw all views, the main frame's active view
// and its camera reset, the frame's caption, the current tool of all three views with the close
// protocol, and the selection highlight. The application installs its main
// frame's implementation into the document; this base answers headlessly (no
// view, nothing to redraw, no tool).
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

class CORVAInteractionElement;
class CORVAView;

class CORVAViewSet {
public:
    virtual ~CORVAViewSet() = default;
    // Redraws every view of the document: hint 0 after the set of objects
    // changed wholesale (the views fit the visible objects anew), hint 1 after
    // display or single-object changes (redraw only). Both rebuild the frame
    // title from the order record.
    virtual void UpdateAllViews(int hint) { (void)hint; }
    // Redraws every view after a change of the current tool's overlay alone
    // (CORVAView::RedrawOverlay); by default as UpdateAllViews(1).
    virtual void RedrawOverlays() { UpdateAllViews(1); }
    // After a change of the document's drawing inside a world box alone (x0,
    // x1, y0, y1, z0, z1; CORVAView::RedrawScenePart); by default as
    // UpdateAllViews(1).
    virtual void RedrawSceneParts(const float box[6])
    {
        (void)box;
        UpdateAllViews(1);
    }
    // The main frame's active view, or null.
    virtual CORVAView* GetActiveView() { return nullptr; }
    // Resets the active view's camera to the default viewpoint.
    virtual void ResetActiveView() {}
    // Makes the element (or none) the current tool of all three views at
    // once and redraws them.
    virtual void SetInteractionElement(CORVAInteractionElement* element) { (void)element; }
    // The objects the three views highlight (selection pass), by id.
    virtual void SetSelectedObjects(const std::vector<uint32_t>& ids) { (void)ids; }
    void ClearSelectedObjects() { SetSelectedObjects({}); }
    // The one document object (by id, -1 for none) that all three views leave undrawn.
    virtual void SetHiddenObject(int id) { (void)id; }
    // Asks the tool that runs in the active view whether the document may
    // close (true when no tool runs).
    virtual bool CanCloseCurrentTool();
    // Tells the tool that runs in the active view, if any, to close.
    virtual void CloseCurrentTool();
    // Sets the main window's caption as it stands; the next UpdateAllViews
    // builds it from the order record again.
    virtual void SetFrameTitle(const std::string& title) { (void)title; }
    // The main frame's modelling mode: 0 none, 1 while the 2D and 2 while the
    // 3D modelling tool runs (in mode 2 the views offer the wheel to the
    // tool's OnMouseWheelModel before they zoom).
    virtual void SetModellingMode(int mode) { (void)mode; }
};
