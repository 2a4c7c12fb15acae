#pragma once
// "Create IO Curve" (command 33460, template 444): the jaw curve tool. The
// user sets the line length (edit 1597, mm), the half line angle (1598,
// degrees) and the circle radius (1599, mm); the curve (CIOJawCurve, step
// 0.5 mm) is rebuilt as a preview whenever a field that was changed loses
// the focus, anchored on the first point of the first object of the tool's
// list. OK adds a copy of the preview as the point cloud "Jaw Curve" (status
// "Created") in one undo step; Cancel adds nothing.
//
// A value that no curve can be built from (a half angle of 90 deg or more, a
// length or radius not above 0) is stored but keeps the previous preview;
// without a point cloud with a point first in the list the preview stays
// empty and OK adds nothing.
//
//   auto* tool = new CIOCreateCrvDlg;
//   tool->SetObjectList(doc.m_Selection1);
//   tool->Create(CIOCreateCrvDlg::IDD);
//   tool->ShowWindow();
//
// User-interface thread only.

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"

class CIOCreateCrvDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 444;
    static constexpr int IDC_LINE_LENGTH = 1597;
    static constexpr int IDC_HALF_ANGLE = 1598;
    static constexpr int IDC_CIRCLE_RADIUS = 1599;
    static constexpr const char* Caption = "Create IO Curve";
    static constexpr const char* ResultName = "Jaw Curve";
    static constexpr const char* StatusText = "Created";
    static constexpr const char* UndoLabel = "Create IO Curve";
    static constexpr float DefaultLineLength = 33.0f;
    static constexpr float DefaultHalfAngle = 17.0f;
    static constexpr float DefaultCircleRadius = 18.5f;
    // Millimetres between the curve's points.
    static constexpr float Step = 0.5f;
    // Degrees to radians as the tool converts them.
    static constexpr float DegreeToRadian = 0.017453292f;
    static constexpr float PreviewPointSize = 3.0f;

    CIOCreateCrvDlg();
    ~CIOCreateCrvDlg() override;

    // Docking, the preview's point size and display mode, the first curve
    // and one redraw.
    bool OnInitDialog() override;
    // true: the three fields into the values (a field without a number
    // keeps its value); false: the values into the fields.
    void DoDataExchange(bool saveAndValidate);
    // A field that loses the focus: its text read with "%f"; a number other
    // than the stored value is stored and the curve rebuilt.
    void OnCommand(int id, int notifyCode) override;
    void OnKillFocusLineLength();
    void OnKillFocusHalfAngle();
    void OnKillFocusCircleRadius();
    // Builds the curve of the three values into the preview; false when it
    // could not be built (the preview stays as it was).
    bool UpdateCurve();
    void OnOK() override;
    void OnCancel() override;

    // The preview, in the overlay.
    void Draw() override;
    // No extent of its own.
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    CObjPtCloud& GetPreview() { return m_Preview; }
    // How often the preview was rebuilt.
    int GetBuildCount() const { return m_nBuilds; }

    float m_fLineLength = DefaultLineLength;
    float m_fHalfAngle = DefaultHalfAngle;
    float m_fCircleRadius = DefaultCircleRadius;

private:
    void OnKillFocus(int id, float& value);

    CObjPtCloud m_Preview;
    int m_nBuilds = 0;
};
