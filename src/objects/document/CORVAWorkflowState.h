#pragma once
// What the document, its lookups and the views read of the open tray wizard:
// its current step and its place over the view. The wizard registers itself
// in the document (m_pWorkflowDlg) when it opens and removes itself when its
// window is destroyed.

class CORVAInteractionElement;

class CORVAWorkflowState {
public:
    virtual ~CORVAWorkflowState() = default;
    // 0 to 8 while a step runs, -1 after the last step.
    virtual int GetCurrentStep() const = 0;
    // The wizard as a tool of the views, whose Reposition puts its window
    // back at the view's lower left corner when the view moves or resizes;
    // null for a wizard that is no tool.
    virtual CORVAInteractionElement* GetInteractionElement() { return nullptr; }
    // The close question a running tool passes on (closing: true from the
    // document, false from the wizard's own Cancel): false keeps the
    // document open.
    virtual bool CanClose(bool /*closing*/) { return true; }
    // Saves the order progress when autosave is on: 1 after Next, 0 after a
    // tool. A state without an order saves nothing.
    virtual void AutosaveProgress(int /*increment*/) {}
    // Deletes the order's named objects of the stage and of every later
    // stage (after a tool changed what they were made from). A state without
    // an order deletes nothing and answers false.
    virtual bool DeleteObjectsFromStage(int /*stage*/) { return false; }
};
