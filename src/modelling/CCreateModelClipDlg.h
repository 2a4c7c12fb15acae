#pragma once
// The clipping-plane tool: a translucent, arch-shaped plate over the 3D view
// marks the height at which a jaw model ends. OK runs the z-level
// unification with the plate as level object and adds the result as
// "ModelJaw".
//
// Two ways in, told apart by the object list:
//  - "Unify Z-Level" (33462): the list holds the model (its first object);
//    the window comes from template 108 with the manufacturing choices, the
//    thickness, "Apply Base" and "Keep Old Data". OK unifies a copy; on
//    success it begins the undo step "Unify Z-Level" and adds the copy.
//  - the end of "Create Model": the list is empty; the jaw model (owned by
//    the tool until it reaches the document), the jaw, the limits and the
//    manufacturing choices are given; the window is the empty template 357.
//    OK unifies a copy of the jaw model and adopts it only on success; OK,
//    Enter, Escape and closing all hand the jaw model to the document (into
//    the undo step the model creation began).
//
// The view is in interaction mode 5; the tool claims left drags (turn the
// plate about the vertical axis, top views only) and right drags (move it:
// vertically within the limits in a side view, horizontally otherwise).
// The wheel scales the plate by 1 + delta / 3600 in a top view; once the
// accumulated scale is past 2 or below 0.5 every later step is refused.
// Shift leaves the mouse and the wheel to the view. Enter is OK, Escape
// closes.
//
// User-interface thread only.

#include <cstdint>
#include <memory>

#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"

class CORVAObject;

class CCreateModelClipDlg : public CInteractionDlg {
public:
    static constexpr int TemplateId = 108;
    static constexpr int IdNone = 1037;
    static constexpr int IdMilling = 1035;
    static constexpr int IdRP = 1036;
    static constexpr int IdThickness = 1481;
    static constexpr int IdApplyBase = 1604;
    static constexpr int IdKeepOldData = 1087;
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int InteractionMode = 5;
    static constexpr int OutlinePoints = 100;
    // |view z| below this: a side view.
    static constexpr float SideViewLimit = 0.7071f;
    static constexpr double UnprojectDepth = 0.1;
    static constexpr int KeyEnter = 13;

    enum DragState { DragNone = 0, DragMoving = 1, DragRotating = 2 };

    CCreateModelClipDlg();
    ~CCreateModelClipDlg() override;

    // The outline of the plate, counter-clockwise, (x, y) in mm.
    static const float (&Outline())[OutlinePoints][2];

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override { OnBnClickedOk(); }
    void OnCancel() override { OnBnClickedCancel(); }
    void PostNcDestroy() override;
    void OnBnClickedOk();
    void OnBnClickedCancel();

    // ---- the views' protocol ----
    int ClaimedDragButtons() const override { return MouseKeyLeft | MouseKeyRight; }
    void OnDragBegin(int x, int y) override;
    void OnDragMove(int x, int y, int flags) override;
    void OnDragEnd(int x, int y) override;
    void OnDrag2Begin(int x, int y) override;
    void OnDrag2Move(int x, int y, int flags) override;
    void OnDrag2End(int x, int y) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    void Draw() override;

    // ---- the plate ----
    void BuildPlaneMesh(float xmin, float xmax, float ymin, float ymax);
    void RotatePlane(int dx, int dy);
    void MovePlane(const float from[3], const float to[3]);
    void ScalePlane(float factor);
    void UpdateSideView();

    // ---- the continuation of a model creation ----
    // Hands the jaw model over; the tool owns it until the document does.
    void SetModelCreation(CORVAObject* jaw, std::unique_ptr<CObjTriMesh> jawModel, float lower, float upper,
                          float start, int mode, float thickness, int keepOldData);

    // ---- data ----
    CORVAObject* m_pSourceObject = nullptr;
    std::unique_ptr<CObjTriMesh> m_pTargetMesh;
    float m_fLowerLimit = 0.0f;
    float m_fUpperLimit = 0.0f;
    float m_fPlaneHeight = 0.0f;
    int m_nMode = -1;
    float m_fThickness = 0.5f;
    int m_nKeepOldData = 0;
    int m_nBase = 0;
    uint8_t m_bDone = 0;
    CObjTriMesh m_PlaneMesh;
    uint8_t m_bSideView = 0;
    float m_fScale = 1.0f;
    float m_fPlaneCenter[3] = {0.0f, 0.0f, 0.0f};
    int m_nDragState = DragNone;
    int m_nLastX = 0;
    int m_nLastY = 0;
    float m_fLastWorld[3] = {0.0f, 0.0f, 0.0f};

private:
    void AddJawModel();
    void EndRotate(int x, int y);
    void EndMove(int x, int y);
    bool Unproject(int x, int y, float world[3]);
    void RecomputeCenter();
};
