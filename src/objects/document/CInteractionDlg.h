#pragma once
// The base of every modeless tool dialog: a dialog that is at once the views'
// interaction element. Constructing one makes it the current element of the
// three views and marks the document busy; its window docks at the top right
// corner of the main view; it ends by destroying its window, after which the
// object deletes itself.
//
//   auto* tool = new CEditTriInfoDlg;      // current from here on
//   tool->SetObjectList(selection);
//   tool->Create(CInteractionDlg::EmptyTemplate);
//   tool->ShowWindow();                     // tools with a visible panel only
//   ... OK, Cancel, Escape or the document's Close end it:
//   DestroyWindow -> PostNcDestroy -> the object is deleted
//
// The tool's logic is free of any window system: its window (CToolWindow) is
// a panel made by the application's window factory for the template, or the
// headless window for the empty template 357 and wherever no factory is
// installed (tests play the user through it).
//
// Only one tool is current at a time: a second tool made while one runs
// becomes current; the first keeps its window but gets no view events, and
// when the second detaches no tool is current.
//
// User-interface thread only.

#include <functional>
#include <memory>
#include <string>

#include "objects/document/CORVAInteractionElement.h"
#include "objects/document/CToolWindow.h"

class CInteractionDlg : public CORVAInteractionElement {
public:
    // The empty 23 x 23 dialog without caption: tools that work only
    // through the views.
    static constexpr int EmptyTemplate = 357;
    static constexpr int IDOK = 1;
    static constexpr int IDCANCEL = 2;

    // Registers the tool with the views (current in all three), saves the
    // document's busy flag and sets it; pickMode -1, attached, infoFlag on.
    explicit CInteractionDlg(int templateId);
    // Detaches when still attached: no current element, temporary objects
    // clearable, the saved busy flag back, cached frame freed, and with a
    // pick mode the main view's interaction mode ended.
    ~CInteractionDlg() override;

    // ---- slots this base adds ----
    // A child tool that ends tells its parentTool (codes belong to the tools).
    virtual void OnChildToolEnded(int code, int result);
    // A child tool that edits a curve reports its current data (index -1: none).
    virtual void OnChildToolUpdate(void* pointer, int index);
    // What a child curve tool asks of the dialog that opened it: the state of
    // its check box "Ignore Color Marking" (0 or 1; -1 when it has none), and
    // disabling that box once drawing has begun.
    virtual int GetIgnoreColorMarking() const { return -1; }
    virtual void DisableIgnoreColorMarking() {}

    // ---- element slots ----
    void Close() override;
    void Cancel() override;
    // Docks at the top right of the main view again; the interaction mode stays.
    void Redock() override;

    // ---- the dialog ----
    // Makes the window for the template and runs OnInitDialog. False when
    // the tool already has a window.
    bool Create(int templateId);
    void ShowWindow(bool show = true);
    // Docking, the main view's interaction mode by pickMode (0 -> 1, 1 -> 2,
    // 2 -> 3, -1 unchanged) and one Draw.
    virtual bool OnInitDialog();
    // Both destroy the window; tools override them to apply or discard work.
    virtual void OnOK();
    virtual void OnCancel();
    // A control of the window reports the user's action (CToolNotify).
    virtual void OnCommand(int id, int notifyCode);
    // The window goes away, then PostNcDestroy runs. Once only.
    void DestroyWindow();
    // After the window is gone: "Ready" in status pane 0, pane 1 emptied, the
    // views let go of a tool still attached, then the object deletes itself.
    // Tools that override it call the base last.
    virtual void PostNcDestroy();

    // The window after Create (never null then), else null.
    CToolWindow* GetWindow() const { return m_pWindow.get(); }
    bool IsWindowDestroyed() const { return m_bWindowDestroyed; }
    int GetTemplateId() const { return m_nTemplateId; }

    // Where panels come from: the application's factory makes the panel of a
    // template, or null for a template without one (then, and without a
    // factory, the tool gets the headless window). Returns the factory it
    // replaces.
    using WindowFactory = std::function<std::unique_ptr<CToolWindow>(int templateId)>;
    static WindowFactory SetWindowFactory(WindowFactory factory);
    // How a finished tool is deleted: at once without a hook; the
    // application defers it to its event loop, so that a tool that ends
    // inside one of its own handlers is not deleted under them.
    using DeleteHook = std::function<void(CInteractionDlg* tool)>;
    static DeleteHook SetDeleteHook(DeleteHook hook);

protected:
    // After a child tool that took the views: current in all three again,
    // the saved busy flag 0 and the document busy, pickMode -1, attached
    // (the state after construction).
    void AttachAgain();
    // The steps of the destructor for a tool still attached.
    void DetachIfAttached();
    void DeleteSelf();

private:
    int m_nTemplateId;
    std::unique_ptr<CToolWindow> m_pWindow;
    bool m_bWindowDestroyed = false;
    bool m_bDeleteRequested = false;
};
