#pragma once
// "Set Pixelsize" (template 328): the point size of the selected objects,
// a whole number from 1 to 10, behind the slider 1067 and the edit field
// 1017. Every change applies at once: each object of the list gets the size
// and the document's views are redrawn with hint 1. The caller keeps the old
// sizes and restores them when the dialog ends with anything but OK.
//
// A Qt-free model: DoModal hands a DialogModel to the platform whose
// fields' change handlers run OnSliderMoved and OnEditChanged and write the
// dialog's answer (the size in both fields) back into the model, from which
// the window refreshes its controls. The window places itself with
// Placement.
//
// User-interface thread only.

#include <string>
#include <vector>

#include "platform/DialogModel.h"

class CORVADoc;
class CORVAObject;
class CORVAView;

class CORVAPixelSizeDlg {
public:
    static constexpr int IDD = 328;
    static constexpr int IDC_SLIDER = 1067;
    static constexpr int IDC_EDIT = 1017;
    static constexpr int MinSize = 1;
    static constexpr int MaxSize = 10;
    static constexpr const char* Title = "Set Pixelsize";

    struct Point {
        int x = 0;
        int y = 0;
    };
    // Where the dialog opens, keeping its size: its right edge 3 pixels left
    // of the main window's right edge, its top 1 pixel above the active
    // view's top. Screen coordinates, right edges exclusive.
    static Point Placement(int mainWindowRight, int viewTop, int dialogWidth);

    // The slider moved: a position from 1 to 10 that differs from the current
    // size becomes it, the edit shows it and the size is applied.
    void OnSliderMoved(int position);
    // The edit's text changed; it is read as "%d". A number from 1 to 10 that
    // differs becomes the size (slider moved, size applied), an equal one
    // changes nothing; anything else puts the current size back into the
    // edit. The edit's text as the dialog shows it afterwards.
    std::string OnEditChanged(const std::string& text);
    // SetPointSize on every object, then the views with hint 1.
    void Apply();
    std::string EditText() const;

    orvena::platform::DialogModel MakeModel();
    // True for OK.
    bool DoModal();

    int m_nCurrentSize = 1;
    std::vector<CORVAObject*>* m_pObjects = nullptr;   // the caller's
    CORVAView* m_pView = nullptr;
    CORVADoc* m_pDoc = nullptr;

private:
    // The model's fields to the dialog's state.
    void Publish(orvena::platform::DialogModel& model) const;
};
