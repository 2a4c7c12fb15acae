#pragma once
// The steps of the cast element tools whose element follows a contour drawn
// on the model (clasp, lower base, connector bar, finish line), between
// CCastElementTool and those tools:
//
//   Define     OnDefine hides the tool and opens the curve tool (type 7,
//              open curve, "ContourLine"); while the user draws, the curve
//              tool's reports rebuild the element (OnCurveChanged, mode -1);
//              its end (OnCurveToolClosed) attaches the tool again and, with
//              an accepted contour, enters editing, else empties the element;
//   editing    Define hidden, the Adjust list and its label shown, OK on, the
//              control-point editor on the contour: mouse moves select and
//              drag contour points (a drag rebuilds with mode 0 and copies the
//              contour into "ContourLine"), Delete removes the selected
//              control point, Page Up / Page Down change the smoothing;
//   clearance  the antagonist display (key A, Enter) with its hints;
//   closing    ClosingSteps: "ContourLine" deleted, display mode 12, the
//              edited element unlocked (unless the edit was refused), the
//              antagonist's display restored.
//
// The tool supplies the rebuild (OnCurveChanged) and the smoothing step; its
// panel uses the control ids below for Define, the Adjust list and its label.
//
// User-interface thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "analysis/curves/CORVAControlPointCorrection.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastAntagonistClearance.h"
#include "restorations/cast/CCastElementTool.h"

class CCastContourElementTool : public CCastElementTool {
public:
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdAdjust = 1375;
    static constexpr int IdAdjustLabel = 1633;
    static constexpr int IdDefine = 1626;
    static constexpr int DiscardQuestionString = 544;
    static constexpr int ContourCurveType = 7;
    static constexpr int CurveToolTemplate = 435;
    static constexpr const char* ContourName = "ContourLine";
    // Virtual keys.
    static constexpr int KeyEnter = 13;
    static constexpr int KeyPageUp = 33;
    static constexpr int KeyPageDown = 34;
    static constexpr int KeyDelete = 46;

    explicit CCastContourElementTool(int templateId);
    ~CCastContourElementTool() override;

    // Rebuilds the element from the contour (copied in from `curve` when
    // given): mode -1 with the panel's uniform values, 0 keeping the values
    // along the contour; the tools may know more modes.
    virtual void OnCurveChanged(CObjPtCloud* curve, int mode) = 0;
    // Page Down (+1) and Page Up (-1); the tool keeps the level's range.
    virtual void ChangeSmoothing(int step) = 0;

    void OnDefine();
    // The curve tool's end: the tool in the views again, editing with an
    // accepted contour, else an empty element and Define as before.
    void OnCurveToolClosed(int curveType, int accepted);
    void OnChildToolEnded(int code, int result) override;
    void OnChildToolUpdate(void* pointer, int index) override;

    // Keys that reach the panel: Enter, Page Up, Page Down, Delete, A and I
    // are handled here (true) and skip the panel's own handling (Enter
    // presses no OK).
    virtual bool PreTranslateKey(int virtualKey);

    // ---- the views' protocol ----
    void Draw() override;
    void DrawLate() override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    void ToggleAntagonist() override;

    void CycleAntagonistDisplay();
    void DeleteControlPoint();
    // True unless `changed` (local changes a uniform rebuild would drop) and
    // the user answers No to question 544.
    bool ConfirmDiscard(bool changed);

    // Expires when the tool is deleted.
    std::weak_ptr<char> LifeToken() const { return m_pLifeToken; }

    // ---- data ----
    CObjTriMesh* model = nullptr;
    // The contour as drawn and edited.
    CObjPtCloud contour;
    CORVAControlPointCorrection editor;
    // The contour is accepted and its control points can be edited.
    bool editing = false;
    // The contour point under the cursor, -1 for none.
    int32_t selectedPoint = -1;
    CCastAntagonistClearance clearance;

protected:
    // The opening's end: `initEdit` with an element to edit (a refusal there
    // ends the tool, and false comes back with nothing touched), else
    // `initNew`; then the hints and the views. What OnInitDialog returns.
    bool OpenElement(const std::function<void()>& initNew, const std::function<void()>& initEdit);
    // A new, empty element in progress and the panel before Define: OK and
    // the Adjust list off, the list and its label hidden.
    void StartNewElement(int labelId, const char* label, const std::string& name, float transparency);
    // The edited element's stored mesh in progress again on its stored
    // contour, and editing.
    void ResumeStoredElement(const CObjTriMesh& stored, const CObjPtCloud& storedContour, int labelId,
                             const char* label, const std::string& name, float transparency);
    // Whether a stored element can be edited on: its values `sound`, a
    // contour of two points at least, an angle for each point of the solid's
    // curve. If not, the tool closes and the document stays untouched.
    bool AcceptStored(bool sound, const CObjPtCloud& storedContour, const std::vector<float>& storedAngles,
                      const CObjPtCloud& solidCurve);
    // The Adjust list's selection into `adjust` when it is 0 to `lastItem`;
    // the focus back to the view.
    void TakeAdjustSelection(int32_t& adjust, int lastItem);
    // A click on Define, OK or Cancel.
    void OnButtonClicked(int id);
    // Page Up, Page Down, Delete, Enter and A; false for any other key.
    bool HandleContourKey(int virtualKey);
    // The model: the first object of the list, its box and its mesh grid
    // (three times its average edge length), which the smoothing and the
    // control-point editor use.
    void TakeModel();
    // A copy of the contour as the document object "ContourLine" (status
    // "Defined", cyan polyline), as the curve tool leaves it.
    void AddContourObject();
    // Define hidden, the Adjust list and its label shown, OK enabled, the
    // editor on the contour, editing. Calls OnEditingEntered.
    void EnterEditing();
    virtual void OnEditingEntered() {}
    // After the clearance mode was switched (IsOn tells which way).
    virtual void OnClearanceModeChanged() {}
    // After any change of the element's geometry: its grid dropped, its box
    // recomputed, the clearances recomputed in the mode, all views redrawn.
    void ElementChanged();
    void SetModeHints();
    // The closing steps for PostNcDestroy (the tool calls
    // CCastElementTool::PostNcDestroy after).
    void ClosingSteps();
    // An edit that was refused leaves the document untouched at closing.
    bool m_bRefused = false;

private:
    void ReattachToViews();
    std::shared_ptr<char> m_pLifeToken = std::make_shared<char>(0);
};
