#pragma once
// What the document asks of the views that show it and of the tool that owns
// them, without any window system: redraw all views, the main frame's active
// view and its camera reset, and the close protocol of the current tool. The
// application installs its main frame's implementation into the document;
// this base answers headlessly (no view, nothing to redraw, no tool).
//
// User-interface thread only.

class CORVAView;

class CORVAViewSet {
public:
    virtual ~CORVAViewSet() = default;
    // Redraws every view of the document: hint 0 after the set of objects
    // changed wholesale (the views fit the visible objects anew), hint 1 after
    // display or single-object changes (redraw only). Both rebuild the frame
    // title from the order record.
    virtual void UpdateAllViews(int hint) { (void)hint; }
    // The main frame's active view, or null.
    virtual CORVAView* GetActiveView() { return nullptr; }
    // Resets the active view's camera to the default viewpoint.
    virtual void ResetActiveView() {}
    // Asks the current tool of the active view whether the document may
    // close (true when no tool runs).
    virtual bool CanCloseCurrentTool() { return true; }
    // Tells the current tool, if any, to close.
    virtual void CloseCurrentTool() {}
};
