#pragma once
// What the document and its lookups read of the open tray wizard: its current
// step. The wizard registers itself in the document (m_pWorkflowDlg) when it
// opens and removes itself when its window is destroyed.

class CORVAWorkflowState {
public:
    virtual ~CORVAWorkflowState() = default;
    // 0 to 8 while a step runs, -1 after the last step.
    virtual int GetCurrentStep() const = 0;
};
