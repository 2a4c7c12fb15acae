#pragma once
// The frame of the slice viewers of the preparation-line detection on
// template 349 ("PL-Debug"): the slice chosen by the vertical slider or the
// edit field below it, the display boxes and radio buttons that only redraw,
// the "Show all" switch between one slice in its own frame and all slices in
// the detection frame, and what opening and closing do to the document and
// the view (every object hidden while the viewer is open, each one's own
// visibility back by list position afterwards, the rotation centre saved and
// restored, the XY projection).
//
// A viewer holds one frame, calls Open from its OnInitDialog, hands it its
// window commands and calls Close from its PostNcDestroy. It reads the
// boxes' states from the window each time it draws. The viewer-specific
// parts (the "Object" cloud, the "U-Cut" box, the drawing) stay with the
// viewer.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CInteractionDlg;
class CObjPtCloud;
class CORVADoc;
class CORVAView;

class CPLViewerFrame {
public:
    static constexpr int TemplateId = 349;
    // Controls of the template.
    static constexpr int IDC_SLIDER = 1334;
    static constexpr int IDC_SLICE_EDIT = 1017;
    static constexpr int IDC_NONE = 1036;
    static constexpr int IDC_RAW = 1033;
    static constexpr int IDC_SORTED = 1034;
    static constexpr int IDC_CLASS1 = 1355;
    static constexpr int IDC_CLASS2 = 1356;
    static constexpr int IDC_CLASS3 = 1357;
    static constexpr int IDC_CORRECT = 1362;
    static constexpr int IDC_PL = 1358;
    static constexpr int IDC_PL_FINAL = 1359;
    static constexpr int IDC_UNDERCUT = 1364;
    static constexpr int IDC_OBJECT = 1360;
    static constexpr int IDC_AXIS = 1363;
    static constexpr int IDC_SHOW_ALL = 1361;

    // The state of each box and radio button when the viewer opens.
    struct InitialStates {
        int none = 0, raw = 0, sorted = 1;
        int class1 = 1, class2 = 1, class3 = 1, correct = 1;
        int pl = 0, plFinal = 0, undercut = 0, object = 0, axis = 1, showAll = 0;
    };

    // What a handled command asks of the viewer besides what the frame did.
    enum class Action {
        None,            // not a frame command (the viewer's own)
        Done,            // handled by the frame
        RebuildObject,   // "Object" is now checked: the viewer rebuilds its cloud, then redraws
    };

    explicit CPLViewerFrame(CInteractionDlg& owner);

    // Number of slices the viewer shows (set before Open).
    void SetSliceCount(int count) { m_nSlices = count; }
    int GetSliceCount() const { return m_nSlices; }
    // -1 before Open and after Close; else 0 .. n - 1 (-1 with no slices after an entry).
    int GetCurrentSlice() const { return m_nCurrentSlice; }
    bool HasCurrentSlice() const { return m_nCurrentSlice >= 0 && m_nCurrentSlice < m_nSlices; }
    int GetShowAll() const { return m_nShowAll; }
    // The check state of a box or radio button (0 without a window).
    int IsChecked(int id) const;

    // Slider range, field "0", slice 0, the initial states, the objects'
    // visibility saved and every object hidden, the rotation centre saved,
    // the XY projection and a refit.
    void Open(const InitialStates& states);
    // A window command of the template. Handles the slider, the field's
    // loss of focus, the redraw-only boxes and radio buttons, "Show all" and
    // "Object"; "U-Cut" and any other id give Action::None.
    Action OnCommand(int id, int notifyCode);
    // OnCommand with Action::RebuildObject carried out (`rebuildObject`,
    // then a redraw): true when the frame handled the command, false for the
    // viewer's own ones.
    bool HandleCommand(int id, int notifyCode, const std::function<void()>& rebuildObject);
    // The box a viewer shows: the whole object's with "Show all", else the
    // current slice's section's (false without one).
    bool ViewExtent(const CObjPtCloud& object, const CObjPtCloud* section, float& xMin, float& xMax, float& yMin,
                    float& yMax, float& zMin, float& zMax) const;
    // Current slice -1, each object's saved visibility back by list position
    // and the rotation centre restored.
    void Close();

    // Makes `slice` the current one without touching the window (a viewer
    // that switches between two lists of slices moves the slider itself).
    void SetCurrentSlice(int slice) { m_nCurrentSlice = slice; }

    // Selecting a slice as the slider does; the edit field's rule on a text.
    void OnSlider(int position);
    void OnSliceEdited(const std::string& text);
    // The "Show all" switch after the box changed to `state`.
    void OnShowAll(int state);
    // Clamps an entry into 0 .. n - 1 (negative to 0 first, then n or more
    // to n - 1: with no slices every entry gives -1).
    static int ClampSlice(int value, int count);
    // The leading integer of a text as "%d" reads it; `fallback` when the
    // text does not start with one.
    static int ParseInt(const std::string& text, int fallback);

    void Refit() const;
    void Redraw() const;

    const std::vector<int>& GetSavedVisibility() const { return m_SavedVisibility; }

private:
    void SelectSlice(int slice);

    CInteractionDlg& m_Owner;
    int m_nSlices = 0;
    int m_nCurrentSlice = -1;
    int m_nShowAll = 0;
    std::vector<int> m_SavedVisibility;
    float m_fSavedRotationCentre[3] = {0.0f, 0.0f, 0.0f};
    bool m_bRotationCentreSaved = false;
};
