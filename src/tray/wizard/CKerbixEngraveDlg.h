#pragma once
// The engrave tool of the tray wizard's step 7 ("Add Engraving"): a text
// label, the patient's name unless the user types another, is laid onto the
// finished tray "MergedTray" at a picked point, reading left to right as the
// view looks at it. The user drags it over the surface (left button), turns
// it about the surface normal (right button), sizes it with the wheel and
// edits the label; OK cuts the lettering 0.35 mm deep into the tray
// ("Sunken:" set) or raises it 0.35 mm out of it, and the result replaces
// "MergedTray" under the undo step "Engrave Basis". The lettering's outline
// leaves no material narrower than the tray may be: its letters are spaced
// and its narrow gaps closed (sunken) or its strokes widened (raised) for
// the size it has.
//
//   CKerbixEngraveDlg* tool = CKerbixEngraveDlg::Open(wizard);
//   // the wizard mirrors IdLabel and IdSunken in its own panel; its
//   // panel's codes arrive through OnWizardMessage.
//
// The text solid is a closed body 0.7 mm thick that follows the tray
// surface, half above and half below it (less below where the tray is too
// thin to take the depth): the flat text mesh (height 1, in
// its own x-y plane) scaled by the text size, laid into the tangent plane at
// the anchor and cast onto the tray from 20 mm out along the normal, then
// doubled 0.35 mm either side along the tray's own normal at each cast
// point (so the lettering keeps its depth where the tray curves away from
// the anchor's plane; less deep inside where the tray is too thin to take
// it) with side walls along the glyph outlines.
// Nothing enters the document before OK, so cancelling leaves it unchanged.
// The owner hears code 0 with the accepted flag set in either outcome.
//
// Lengths in millimetres. User-interface thread only.

#include <memory>
#include <string>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CInteractionDlg.h"
#include "tray/core/StepToolSupport.h"

class CORVAMeshGrid;

class CKerbixEngraveDlg : public CStepToolDlg {
public:
    static constexpr int Template = 654;
    // Controls of template 654, mirrored by the wizard's panel (1905, 1906).
    static constexpr int IdLabel = 1827;
    static constexpr int IdSunken = 1005;
    // The wizard's OK of its "Add Engraving" panel, enabled once the text is placed.
    static constexpr int IdWizardOk = 1907;
    // Tool commands of the wizard's panel: OK, a new label text, Cancel.
    static constexpr int CommandOk = 1;
    static constexpr int CommandLabel = 2;
    static constexpr int CommandCancel = -1;
    // The code the owner hears on the end (always accepted).
    static constexpr int ToolCode = 0;
    static constexpr int KeyEscape = 27;

    static constexpr float DefaultTextSize = 2.5f;
    static constexpr float MinTextSize = 1.0f;
    static constexpr float MaxTextSize = 10.0f;
    // Wheel units per unit of text size (0.2 per notch of 120).
    static constexpr float WheelUnitsPerSize = 600.0f;
    // Half the thickness of the text solid: the lettering's depth or height.
    static constexpr float HalfThickness = 0.35f;
    // How far out along the normal the text vertices are cast onto the tray from.
    static constexpr float CastDistance = 20.0f;
    static constexpr float NormalRadius = 2.0f;
    // Vertex normals at or below this dot with the surface's normal at a
    // point belong to the far side of the wall there.
    static constexpr float FarSideDot = -0.5f;
    // The sharpest corner the lettering's outline keeps (degrees).
    static constexpr double MinCornerDegrees = 40.0;
    // The narrowest material the lettering leaves (mm): the tray's thinnest
    // allowed wall, 0.45 mm, and 0.1 mm for the walls of the cut following
    // a curved surface. Sunken, no gap between strokes or letters is
    // narrower; raised, no stroke is.
    static constexpr double MinMaterialWidth = 0.55;
    // The least depth of the lettering where the tray is thin behind it.
    static constexpr float MinDepth = 0.05f;
    static constexpr double CursorDepth = 0.1;
    static constexpr int DockMargin = 2;
    enum DragMode : int { DragNone = 0, DragMove = 1, DragTurn = 2 };

    CKerbixEngraveDlg();
    ~CKerbixEngraveDlg() override;

    // Opens the tool as the wizard's "Add Engraving" does: owner as the tool
    // that hears the end, template 654 never shown. Null when the tool ended
    // at once (then the owner has heard it).
    static CKerbixEngraveDlg* Open(CInteractionDlg* owner);

    // ---- the dialog ----
    // The tray "MergedTray" as the only pickable object, the label from the
    // patient's name (or "Untitled"), "Sunken:" set, OK disabled. Without a
    // "MergedTray" mesh the tool ends at once.
    bool OnInitDialog() override;
    // When placed: the text built anew from the label field.
    void OnLabelChange();
    // OK of the window: Finish.
    void OnOK() override;
    // The label field's edits (OnLabelChange) and clicks of "Sunken:" (the
    // text rebuilt for its kind when placed).
    void OnCommand(int id, int notifyCode) override;
    // The Boolean of tray and text solid replaces "MergedTray"; on failure
    // message 423 and the tool stays open. A result with material thinner
    // than the tray may be, folded edges or crossings round the lettering
    // that the tray has not there is not applied: message 61363 (thin, with
    // the thinnest) or 61364, the tray and the text as they were and the
    // tool open, for the user to move or size the text.
    void Finish();
    // Whether `engraved` has such flaws round the text solid that the tray
    // has not (then the message is shown).
    bool ReportFlawsAdded(const CObjTriMesh& engraved);
    // -1 ends, 1 Finish, 2 the text becomes the label (and is rebuilt when
    // placed); other codes are ignored.
    void HandleToolCommand(int code, const std::string& text);
    void PostNcDestroy() override;

    // ---- the views' protocol ----
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnRButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnRButtonUp(int x, int y, int flags) override;
    // Size by delta / 600 within 1 to 10 over the placed text; false (the
    // view zooms) while not placed or not hovering.
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    // Escape ends the tool.
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    void Draw() override;
    // The window's lower left corner 2 pixels inside the view's.
    void Reposition() override;
    // The panel's commands with the text as a const std::string* (null: empty).
    void OnWizardMessage(int code, void* pointer) override;

    // ---- geometry ----
    // Placement at the picked tray point (algorithm of the pick): 0, or -1
    // with message 422 and the tool still waiting for a pick.
    int PlaceText(const float point[3]);
    // The normalised sum of the normals of the tray vertices within 2 mm of
    // the point; the picked triangle's normal when none lies there.
    void GetSurfaceNormal(const float point[3], float normal[3]);
    // The tray's normal at a point of its triangle: the corners' normals
    // interpolated (the triangle's own where they point away from it);
    // the text's normal for no triangle.
    void SurfaceNormalAt(int triangle, const float point[3], float normal[3]) const;
    // The direction in which the lettering lies its depth at a point of the
    // tray's triangle: the normals of the tray vertices within 2 mm that face
    // the same side as the surface there (not the far side of a thin wall), summed and normalised. It turns
    // slowly enough over creases and tight bends that the lettering's top and
    // bottom, 0.35 mm off the surface, never cross themselves.
    void DepthDirectionAt(int triangle, const float point[3], float direction[3]) const;
    // How deep the lettering goes below the tray point (on its triangle)
    // along the depth direction: HalfThickness, less where the tray behind
    // is thinner than that and MinMaterialWidth together, so that the cut
    // leaves that much (or the raised text's foot stays inside the tray),
    // and MinDepth at least.
    float DepthAt(const CORVAMeshGrid& grid, int triangle, const float point[3], const float direction[3]) const;
    // The text solid from the text mesh, size, anchor and frame: 0, or -1
    // when a text vertex does not project onto the tray.
    int BuildTextSolid();
    // Text mesh, outlines and solid anew from the label: 0, or -1 with the
    // last good text mesh and solid put back.
    int RebuildText();
    // Anchor to the tray point under the mouse; nothing off the tray.
    void MoveText(int x, int y);
    // The right direction turned about the normal by the drag (dx, dy).
    void RotateText(int dx, int dy);

    // ---- queries ----
    bool IsPlaced() const { return m_bPlaced; }
    bool IsHovering() const { return m_bHover; }
    int GetDragMode() const { return m_nDragMode; }
    float GetTextSize() const { return m_fTextSize; }
    const float* GetAnchor() const { return m_fAnchor; }
    const float* GetRightDirection() const { return m_fRight; }
    const float* GetNormal() const { return m_fNormal; }
    CObjTriMesh* GetTray() const { return m_pTray; }
    const CObjTriMesh& GetTextMesh() const { return m_TextMesh; }
    const CObjTriMesh& GetTextSolid() const { return m_TextSolid; }
    const std::vector<std::unique_ptr<CObjPtCloud>>& GetOutlineLoops() const { return m_vOutlineLoops; }
    std::string GetLabel() const;
    bool IsSunken() const;

private:
    void SetStatus(int id, const char* english, int pane);
    // The flat text mesh of the label at the current text size (height 1,
    // scaled by the size later), its outline fit for the tray: sunken, the
    // letters spaced and the gaps closed where the material between them
    // would be narrower than MinMaterialWidth; raised, the strokes made that
    // wide. 0, or -1 when the label cannot be meshed.
    int MakeTextMesh(const std::string& label, bool sunken, CObjTriMesh& mesh) const;
    // The outline loops anew from the text mesh.
    void TakeOutlineLoops();
    // The lettering's outline corners sharper than MinCornerDegrees widened
    // by moving their tips in: a groove's walls would meet there almost
    // face to face (a fold of the engraved tray) with a sliver of material
    // between them.
    void BluntSharpCorners();
    // The right direction projected into the tangent plane of the normal.
    void ProjectRightDirection();
    void BeginDrag(int mode, int x, int y);
    void EndDrag(int mode, int x, int y, int flags);

    bool m_bPlaced = false;
    float m_fAnchor[3] = {0.0f, 0.0f, 0.0f};
    float m_fTextSize = DefaultTextSize;
    float m_fRight[3] = {1.0f, 0.0f, 0.0f};
    float m_fNormal[3] = {0.0f, 0.0f, 1.0f};
    CObjTriMesh* m_pTray = nullptr;
    CObjTriMesh m_TextMesh;
    // The label, size and kind the text mesh was made for.
    std::string m_strMeshLabel;
    float m_fMeshSize = 0.0f;
    bool m_bMeshSunken = true;
    CObjTriMesh m_TextSolid;
    std::vector<std::unique_ptr<CObjPtCloud>> m_vOutlineLoops;
    bool m_bHover = false;
    int m_nDragMode = DragNone;
    int m_nLastMouse[2] = {0, 0};
    int m_nSavedNavigationMode = 0;
    // The triangle of the last pick, for the normal where no vertex is near.
    int m_nPickedTriangle = -1;
    bool m_bStarted = false;
    // Set when the tool ends, for Open to see an end during the start-up.
    bool* m_pEnded = nullptr;
};
