#pragma once
// What the library tooth and the retention tool share in placing a rigid
// element with the mouse: the factor from mouse motion to angle and length,
// the view's size and unprojection at the cursor depth, frame-to-frame
// transforms, turning vectors by a step, the element's centre, the frame's
// overlay lines, the keys of the element tools, and closing through the
// views as the tool's own Cancel.
//
// User-interface thread only.

#include <string>
#include <utility>
#include <vector>

#include "core/CORVAQTrafo.h"
#include "restorations/cast/CCastAntagonistClearance.h"
#include "restorations/cast/CCastElementTool.h"

class CORVAApp;
class CORVAInteractionElement;
class CORVAMathCore;
class CORVAView;
class CObjTriMesh;

namespace cast_placement {

// The window depth at which mouse positions become world points.
inline constexpr double CursorDepth = 0.1;
// Virtual-key codes of the info flag: I and the numeric pad's 9.
inline constexpr int KeyInfo = 73;
inline constexpr int KeyInfoPad = 105;

// The setting "AlignFactor" (0.5 without an application).
double AlignFactor(const CORVAApp* app);
// The view's client size; false without a view or for an empty one.
bool ClientSize(const CORVAView* view, int& width, int& height);
// The world point under a client point at the cursor depth; false without a
// view or for a point that is not finite.
bool Unproject(CORVAView* view, double x, double y, float world[3]);
// The ray under a client point: the point at the cursor depth and the unit
// direction into the scene (the negated toward-eye vector).
bool MouseRay(CORVAView* view, int x, int y, float origin[3], float direction[3]);
// The unit axis in the screen plane perpendicular to a mouse motion: from the
// world point under (0, 0) to the one under (dy, -dx); false when they meet.
bool ScreenAxisAcross(CORVAView* view, const CORVAMathCore& math, int dx, int dy, float axis[3]);

// The rigid transform that maps the frame (srcPoint; s1, s2, s3) onto
// (dstPoint; d1, d2, d3).
void FrameTransform(const CORVAMathCore& math, const float srcPoint[3], const float dstPoint[3], const float s1[3],
                    const float d1[3], const float s2[3], const float d2[3], const float s3[3], const float d3[3],
                    CORVAQTrafo& trafo);
// A transform from a row-major rotation and a translation.
void SetFromRowMajor(CORVAQTrafo& trafo, const float R[9], const float t[3]);
// v by the rotation part only.
void RotateVector(const CORVAQTrafo& trafo, float v[3]);
// p by rotation then translation.
void TransformPoint(const CORVAQTrafo& trafo, float p[3]);
// v turned by the row-major rotation R.
void RotateByMatrix(const float R[9], float v[3]);

// element minus model into result, with the model cut down first to its
// triangles near the element (its bounding box widened by NearMargin): the
// element is closed, so the subtraction takes the open patch, and every
// crossing lies well inside it. When that patch is empty or its subtraction
// fails, the whole model is subtracted. 0, or -1 (result empty) on failure.
inline constexpr float NearMargin = 1.0f;
int SubtractModelNear(CObjTriMesh& element, const CObjTriMesh& model, CObjTriMesh& result);

// The mesh's centre marked invalid and taken anew.
void TakeCentre(CObjTriMesh& mesh, float centre[3]);
// Three lines of width 2 from centre - half · axis to centre + half · axis,
// red, green and blue; the line width set back to 1.
void DrawFrame(const float centre[3], const float a1[3], const float a2[3], const float a3[3], float halfLength);

// The element tools' keys in the view: I and code 105 the info flag, Enter
// and A the clearance display; every other key, Escape too, does nothing.
void HandleToolKey(int virtualKey, CCastAntagonistClearance& clearance, CORVAInteractionElement& tool);
// The same keys pressed over the tool's panel: Enter steps the antagonist's
// display and I or code 105 the info flag; true for these, so that Enter
// never presses OK. Every other key (Escape too) is the panel's.
bool PreTranslateToolKey(int virtualKey, CCastAntagonistClearance& clearance, CORVAInteractionElement& tool);

}   // namespace cast_placement

// The steps the library tooth and the retention tool take alike: the two
// lists of the panel (library 1373 and the element 1374), the wait for the
// pick, the element in progress with the tool's hints and help lines once
// placed (view interaction mode 5), both drag buttons claimed, the
// clearance display with its keys, readout and hint, OK and Cancel of the
// panel, and Close or Cancel from the views as the tool's own Cancel, so
// that no element in progress is left behind and an edited one comes back.
class CCastPlacedElementTool : public CCastElementTool {
public:
    static constexpr int IdLibrary = 1373;
    static constexpr int IdElementList = 1374;
    static constexpr float InProgressTransparency = 0.1f;

    // What differs between the tools: undo label and element name, the
    // status hint once placed and the help lines (string id, English).
    struct Texts {
        int labelId;
        const char* name;
        std::pair<int, const char*> placedHint;
        std::vector<std::pair<int, const char*>> help;
    };
    CCastPlacedElementTool(int templateId, Texts texts);
    ~CCastPlacedElementTool() override;

    // ---- dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;

    // ---- element protocol ----
    void DrawLate() override;
    int ClaimedDragButtons() const override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    void ToggleAntagonist() override;
    void Close() override;
    void Cancel() override;

    // ---- handlers ----
    virtual void OnBnClickedOk() = 0;
    void OnBnClickedCancel();
    void CycleAntagonistDisplay();
    // Keys over the panel (Enter, I, code 105); true keeps them from it.
    bool PreTranslateKey(int virtualKey);

    // ---- state ----
    bool IsPlaced() const { return m_bPlaced; }
    int DragState() const { return m_nDragState; }
    const float* Centre() const { return m_fCentre; }
    CObjTriMesh* Model() const { return m_pModel; }
    const CCastAntagonistClearance& Clearance() const { return m_Clearance; }

protected:
    // The tool's own opening: a new element, or the element to edit from
    // its record (false: refused with 380).
    virtual void OpenNew() = 0;
    virtual bool OpenForEditing() = 0;
    // The panel's lists: their items and a changed selection.
    virtual void FillLists(CToolWindow& window) = 0;
    virtual void OnListChange(int id, int index) = 0;

    // The first listed object as the model; the panel's lists at the given
    // selections; the antagonist looked up.
    void TakeModelAndLists(int library, int element);
    // The wait for the pick: OK disabled, its hint.
    void AwaitPick();
    // The element in progress, added to the document: the view's pick mode
    // ended, the placed state with the tool's hints, help lines and view
    // mode 5. With `geometry` (an edited element's) it is swapped in.
    CObjTriMesh* AddPlacedElement(CObjTriMesh* geometry);
    void ShowPlacedHint();
    // A drag in `state`: the press (or a first move of another state)
    // starts it at (x, y) and answers false, as does a move to where the
    // last one went; true for a move to go on with. Nothing before placing.
    void StartDrag(int state, int x, int y);
    bool DragStep(int state, int x, int y);
    // The release of a drag from one of the given states: bounding box,
    // centre invalid, state 0.
    void EndDrag(int stateA, int stateB);
    void TakeCentre();
    double AlignFactor() const;
    bool ClientSize(int& w, int& h) const;
    bool Unproject(double x, double y, float world[3]) const;
    void FocusView();

    Texts m_Texts;
    CObjTriMesh* m_pModel = nullptr;
    bool m_bPlaced = false;
    float m_fCentre[3] = {0.0f, 0.0f, 0.0f};
    CORVAQTrafo m_Trafo;
    int m_nDragState = 0;
    int m_nLastX = 0;
    int m_nLastY = 0;
    CCastAntagonistClearance m_Clearance;
};
