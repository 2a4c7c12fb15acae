#pragma once
// The tool dialog of 3D modelling (template 347): the user clicks a point on
// the mesh; the area within the radius R about it, reached over connected
// triangles, is raised or lowered along the local surface direction by the
// material M (trackbar or mouse wheel), with a transition of T percent
// towards its rim. A click with Ctrl (or after "Select") only selects the
// area, whose radius the trackbar or the wheel then sets. The arrows step
// through the history; OK keeps the result (one undo step "3D Modelling"),
// Cancel, Escape and the document's close request bring the input back.
//
// Opening (the modelling parameter dialog's OK, through the opener that
// RegisterModellingDialogs installs):
//   auto* tool = new C3DModellingDlg;
//   tool->m_pInputMesh = &mesh;
//   tool->m_fMaxRadius = r; tool->m_fMaxMaterial = m;
//   tool->m_vBoundaries = boundaries;
//   tool->Create(C3DModellingDlg::TemplateId);
//   tool->ShowWindow();
// While it runs the main frame's modelling mode is 2: the views hand it the
// wheel (OnMouseWheelModel) before they zoom. Pick mode 1: a left click in
// the view picks a point on the working mesh. The tool deletes itself when
// its window is gone.
//
// States: -1 constructed or gone, 1 waiting for a pick, 2 area picked (R
// adjustable), 3 modelling pick done with nothing moved, 4 area displaced (a
// step pending, committed at the next click, "Select", "<---" or OK).
//
// User-interface thread only.

#include <cstdint>
#include <vector>

#include "modelling/CModellingDlgBase.h"
#include "modelling/CORVA3DModelling.h"

class CObjTriMesh;

class C3DModellingDlg : public CModellingDlgBase {
public:
    static constexpr int TemplateId = 347;
    // Control ids of template 347.
    static constexpr int IdSelectionGroup = 1287;
    static constexpr int IdRadiusSlider = 1267;
    static constexpr int IdRadiusEdit = 1268;
    static constexpr int IdRadiusUnit = 1288;
    static constexpr int IdSelect = 1353;
    static constexpr int IdModellingGroup = 1282;
    static constexpr int IdMaterialLabel = 1283;
    static constexpr int IdTransitionLabel = 1284;
    static constexpr int IdMaterialSlider = 1269;
    static constexpr int IdTransitionSlider = 1271;
    static constexpr int IdMaterialEdit = 1270;
    static constexpr int IdTransitionEdit = 1272;
    static constexpr int IdHistoryBack = 1301;
    static constexpr int IdHistoryForward = 1302;
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;

    C3DModellingDlg();
    ~C3DModellingDlg() override;

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    void OnKillFocusTransition();
    void OnKillFocusMaterial();
    void OnKillFocusRadius();
    // A trackbar moved (its id).
    void OnVScroll(int sliderId);
    void OnHistoryForward();
    void OnHistoryBack();
    void OnSelect();

    // ---- the views' protocol ----
    void OnBeforePick(int x, int y, int flags) override { CommitBeforePick(x, y, flags); }
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void OnObjectPickedAlt(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                           int flags) override;
    // The working mesh without the area (states 2 to 4; in state 2 without
    // the envelope that holds it) or whole (state 1): what the material and
    // the transition (or the radius inside the envelope) leave as it is, so
    // that their steps paint only the area and the markers over the views'
    // kept frames.
    void DrawSteady() override;
    uint64_t GetSteadyDrawKey() const override;
    int64_t GetSteadyDrawTriangles() const override;
    // A radius step beyond the envelope makes a larger one at the same pick:
    // the steady drawing then changes only on the triangles that enter it.
    bool GetSteadyChangeBox(uint64_t fromKey, float box[6]) const override;
    void Draw() override { DrawOverlay(); }
    // The wheel in the frame's modelling mode 2: delta / 60 trackbar
    // positions of R (state 2) or M (states 3 and 4); 1 when used.
    int OnMouseWheelModel(int delta) override;

    void CommitBeforePick(int x, int y, int flags);
    void OnPickPoint(CORVAObject* object, int triangle, const float hitPoint[3], int flags);
    void UpdateModelling();
    void DrawOverlay();

    // ---- data ----
    CORVA3DModelling m_Core;
    CObjTriMesh* m_pInputMesh = nullptr;
    float m_fMaxRadius = 0.0f;
    float m_fMaxMaterial = 0.0f;
    std::vector<CObjTriMesh*> m_vBoundaries;
    CObjTriMesh* m_pWorkingMesh = nullptr;
    int m_nState = -1;
    int m_nPickedTriangle = -1;
    float m_fPickedPoint[3] = {0.0f, 0.0f, 0.0f};
    float m_fR = 0.0f;
    float m_fM = 0.0f;
    int m_nT = 0;
    float m_fDirectionRadius = 0.0f;
    float m_fLowerLimit = 0.0f;
    float m_fUpperLimit = 0.0f;
    float m_fDirection[3] = {0.0f, 1.0f, 0.0f};
    bool m_bSelectionArmed = false;
    // While the radius is chosen (state 2): the triangles (by index) the area
    // reaches at m_fEnvelopeR from the picked triangle. The steady drawing
    // leaves them out and the overlay draws them, so that the radius's steps
    // inside the envelope paint over the views' kept frames.
    std::vector<uint8_t> m_vInEnvelope;
    int64_t m_nEnvelopeCount = 0;
    float m_fEnvelopeR = 0.0f;
    int m_nEnvelopeTriangle = -1;
    float m_fEnvelopePoint[3] = {0.0f, 0.0f, 0.0f};
    // The envelopes made anew at the same pick, the latest last: the steady
    // keys before and after and the box of the triangles that entered or left.
    struct SteadyChange {
        uint64_t from = 0;
        uint64_t to = 0;
        float box[6] = {0.0f, -1.0f, 0.0f, -1.0f, 0.0f, -1.0f};
    };
    std::vector<SteadyChange> m_SteadyChanges;
    // Scratch of the steady drawing: the working mesh's points' outcodes
    // against a view's part render (CORVAView::GetPartOutcodes).
    std::vector<uint8_t> m_vPartCodes;

private:
    void SetPrompt(const char* text);
    void SelectArea();
    // In state 2, the envelope made anew where it no longer holds the area of
    // the radius (a new pick, a radius beyond it): twice the radius, at most
    // the largest radius.
    void UpdateEnvelope();
    // State 2 with an envelope that holds the whole area of the moment.
    bool EnvelopeHoldsArea() const;
    // The envelope made for the current pick (whether or not it holds the area).
    bool EnvelopeAtPick() const;
    // The steady key while the envelope holds the area.
    uint64_t EnvelopeKey() const;
    // RedrawStep when a change of the material or the transition kept the
    // tool in states 3 and 4 (from stateBefore), RedrawAll otherwise.
    void RedrawAfterStep(int stateBefore);
};
