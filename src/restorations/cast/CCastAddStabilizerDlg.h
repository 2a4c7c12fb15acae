#pragma once
// The stabilizer tool (template 504 "Add Stabilizer"): a straight round bar
// added to the cast construction. Shift + left click picks two points on the
// model (a third pick is ignored); the bar runs from 1 mm before the first
// to 1 mm past the second. The points are dragged with the left button; the
// diameter is typed in field 1635 or changed with Shift + wheel (radius +
// delta / 2400, delta a signed 16-bit value, radius held to [0.5, 5]). OK
// cuts the target object out of the bar and makes it a "CastConst" element
// named "Stabilizer" with a stabilizer record (radius, the two points), from
// which the tool reopens it.
//
// Opening:
//   auto* tool = new CCastAddStabilizerDlg;
//   tool->SetObjectList(pickObjects + target);   // the target object last
//   tool->SetElementToEdit(stabilizer);          // or nothing: a new one
//   tool->Create(CCastAddStabilizerDlg::TemplateId);
//   tool->ShowWindow();
//
// An element to edit without a stabilizer record of two points is refused
// (message 380) and the tool closes with nothing changed.
//
// Millimetres. User-interface thread only.

#include <string>

#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "restorations/cast/CCastElementTool.h"

class CCastAddStabilizerDlg : public CCastElementTool {
public:
    static constexpr int TemplateId = 504;
    static constexpr const char* Caption = "Add Stabilizer";
    static constexpr int IdOk = 1;
    static constexpr int IdCancel = 2;
    static constexpr int IdDiameter = 1635;
    static constexpr float DefaultRadius = 1.25f;
    static constexpr float MinRadius = 0.5f;
    static constexpr float MaxRadius = 5.0f;
    // The bar reaches this far past each picked point.
    static constexpr float Overhang = 1.0f;
    static constexpr float WheelDivisor = 2400.0f;
    static constexpr int StabilizerString = 548;
    static constexpr const char* ElementName = "Stabilizer";
    static constexpr int KeyI = 'I';
    // Pixels of the end points' spheres; of the pick tolerance's diagonal.
    static constexpr int PointPixels = 6;
    static constexpr int PickPixels = 10;

    CCastAddStabilizerDlg();
    ~CCastAddStabilizerDlg() override;

    // ---- the dialog ----
    bool OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    void OnKillFocusDiameter();
    // Keys typed in the panel: I toggles the help lines and is swallowed
    // (true); every other key takes the panel's usual way (false).
    bool PreTranslateKey(int virtualKey);

    // ---- the element protocol ----
    void OnObjectPicked(CORVAObject* object, int pointIndex, int elementIndex, const float hitPoint[3],
                        int flags) override;
    void Draw() override { DrawOverlay(); }
    void DrawOverlay();
    void OnMouseMove(int x, int y, int flags) override;
    void OnLButtonDown(int x, int y, int flags) override;
    void OnLButtonUp(int x, int y, int flags) override;
    void OnKeyDown(int virtualKey, int repeatCount, int keyFlags) override;
    bool OnMouseWheel(int keyFlags, int delta, int x, int y) override;
    // Consumed with Shift (the radius steps); without it the view zooms.
    bool OnWheel(int keyFlags, int delta);

    // ---- the steps ----
    void InitNew();
    // False when the element cannot be reopened (no stabilizer record of
    // two points).
    bool InitEdit();
    // The bar between the end points into the element, then a redraw.
    void BuildStabilizer();
    // The model point under the client point, facing the viewer, with the
    // squared world length of a 10-pixel diagonal there as tolerance.
    bool PickModel(int x, int y, float hit[3], float& tolerance);
    // The bar from first - d to second + d (d the unit vector from first to
    // second) with the radius into mesh; 0 or -1.
    static int BuildStabilizerRod(const CObjPtCloud& points, float radius, CObjTriMesh& mesh);

    // ---- read by tests and the panel ----
    float GetRadius() const { return m_fRadius; }
    const CObjPtCloud& GetPoints() const { return m_Points; }
    int GetHoveredPoint() const { return m_nHoveredPoint; }
    bool IsDragging() const { return m_bDragging; }
    CObjTriMesh* GetTarget() const { return m_pTarget; }
    const CObjTriMesh& GetPickMesh() const { return m_PickMesh; }

private:
    // The diameter in field 1635 with 2 or 3 decimals.
    void ShowDiameter(int decimals);
    void SetRadius(float radius);
    // Takes the target (last) off the object list and merges the others but
    // `skip` into the pick mesh, which becomes the list.
    void PreparePickMesh(const CORVAObject* skip);
    void SetEditingHelp();

    CObjTriMesh* m_pTarget = nullptr;
    CObjTriMesh m_PickMesh;
    float m_fRadius = DefaultRadius;
    CObjPtCloud m_Points;
    int m_nHoveredPoint = -1;
    bool m_bDragging = false;
    int m_nSavedNavigation = 0;
};
