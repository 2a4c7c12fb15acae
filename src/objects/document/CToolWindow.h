#pragma once
// The window of a tool dialog as the tool's own logic sees it: controls
// addressed by control id (text, check state, enabled state, list and combo
// box items with 32-bit data, selection), the caption, showing, docking and
// the window's height. Tools keep their logic free of any window system and
// talk to their window through this class only.
//
// This base is the headless window: it keeps every control's state in
// memory. Tools made on the empty template 357 (no visible panel) use it in
// the program, and tests use it to play the user. The application supplies
// real panels through CInteractionDlg::SetWindowFactory; they override every
// operation and report what the user does to the owning tool
// (CInteractionDlg::OnCommand, OnOK, OnCancel). Changes the tool makes
// itself are never reported back.
//
// User-interface thread only.

#include <map>
#include <string>
#include <vector>

class CInteractionDlg;
class CORVAView;

// How a control reports to its tool (the notification code of OnCommand).
enum CToolNotify : int {
    NotifyClicked = 0,      // button clicked, check box or radio button toggled
    NotifySelChange = 1,    // list or combo box selection changed
    NotifyDblClk = 2,       // list entry double-clicked
    NotifyEditChange = 3,   // an edit field's text changed
    NotifyScroll = 4,       // a slider's position changed
    NotifyKillFocus = 5,    // an edit field lost the keyboard focus
};

class CToolWindow {
public:
    explicit CToolWindow(int templateId);
    virtual ~CToolWindow();
    CToolWindow(const CToolWindow&) = delete;
    CToolWindow& operator=(const CToolWindow&) = delete;

    int GetTemplateId() const { return m_nTemplateId; }
    // The tool that hears the user's actions; null once the window is gone.
    virtual void SetOwner(CInteractionDlg* owner) { m_pOwner = owner; }
    CInteractionDlg* GetOwner() const { return m_pOwner; }

    // ---- the window ----
    virtual void ShowWindow(bool show);
    virtual bool IsVisible() const;
    // The window goes away for the user: hidden, and nothing reaches the tool
    // any more. The object itself lives on until the tool is deleted.
    virtual void DestroyWindow();
    bool IsDestroyed() const { return m_bDestroyed; }
    virtual void SetCaption(const std::string& caption);
    virtual std::string GetCaption() const;
    // Right edge on the view's right edge, top one pixel above the view's
    // top, size unchanged (screen coordinates); stays docked while shown.
    virtual void DockTopRight(CORVAView* view);
    // Left edge `margin` pixels right of the view's left edge, bottom edge
    // `margin` pixels above its bottom edge, size unchanged; stays docked
    // while shown.
    virtual void DockBottomLeft(CORVAView* view, int margin);
    // Top-left corner on the view's top-left corner, size unchanged; stays
    // docked while shown.
    virtual void DockTopLeft(CORVAView* view);
    // The outer height in pixels, and the distance from the window's top to
    // the top of a control (collapsible parts). The headless window has no
    // layout: both are 0.
    virtual int GetWindowHeight() const;
    virtual void SetWindowHeight(int height);
    virtual int GetControlTop(int id) const;

    // ---- controls ----
    virtual void SetItemText(int id, const std::string& text);
    virtual std::string GetItemText(int id) const;
    // 0 unchecked, 1 checked, 2 highlighted (the third state).
    virtual void SetCheck(int id, int state);
    virtual int GetCheck(int id) const;
    virtual void EnableControl(int id, bool enable);
    virtual bool IsControlEnabled(int id) const;
    // Hides or shows a control; the controls below a hidden row move up and
    // the window shrinks by that row (the headless window keeps the flag).
    virtual void ShowControl(int id, bool show);
    virtual bool IsControlShown(int id) const;
    // The text shown while the pointer rests on a control, also a greyed one
    // (why it is greyed); empty for none.
    virtual void SetItemToolTip(int id, const std::string& text);
    virtual std::string GetItemToolTip(int id) const;
    // Multi-line text: shows its last line.
    virtual void ScrollToEnd(int id);
    // Sliders: the range of positions and the position (clamped to the range).
    virtual void SetSliderRange(int id, int minimum, int maximum);
    virtual void SetSliderPos(int id, int position);
    virtual int GetSliderPos(int id) const;
    // Gives the keyboard focus back to the main view (the headless window has none to give).
    virtual void FocusView() {}

    // ---- list and combo boxes: entries of text and 32-bit data ----
    virtual void ResetContent(int id);
    // Appends an entry; returns its index.
    virtual int AddItem(int id, const std::string& text, int data);
    virtual int GetItemCount(int id) const;
    virtual int GetItemData(int id, int index) const;
    virtual std::string GetItemString(int id, int index) const;
    // Selection of entries (several in a multiple-selection list).
    virtual bool IsItemSelected(int id, int index) const;
    virtual void SetItemSelected(int id, int index, bool selected);
    // The current entry (-1: none); in single-selection lists and combo
    // boxes it is also the selected one.
    virtual int GetCurrentItem(int id) const;
    virtual void SetCurrentItem(int id, int index);

protected:
    struct Item {
        std::string text;
        int data = 0;
        bool selected = false;
    };
    struct Control {
        std::string text;
        int check = 0;
        bool enabled = true;
        bool shown = true;
        std::string toolTip;
        int current = -1;
        int sliderMin = 0;
        int sliderMax = 100;
        int sliderPos = 0;
        std::vector<Item> items;
    };
    Control& At(int id) { return m_Controls[id]; }
    const Control* Find(int id) const;

    int m_nTemplateId;
    CInteractionDlg* m_pOwner = nullptr;
    bool m_bVisible = false;
    bool m_bDestroyed = false;
    std::string m_strCaption;
    int m_nHeight = 0;
    std::map<int, Control> m_Controls;
};
