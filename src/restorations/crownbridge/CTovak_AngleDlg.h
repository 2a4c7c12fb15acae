#pragma once
// "Angles Transition Curve" (template 424): the two threshold angles of the
// reduction-area finder set by sliders or edit fields, with the transition
// curve on the shape recomputed and drawn in red at every change. OK builds
// the partly reduced coping from the curve shown, smooths it onto the shape
// and puts it in the shape's place ("Reduced Coping"), or shows "Offsetting
// failed"; either way the tool closes. The tool begins no undo step of its
// own: its opener has begun one.
//
//   auto* tool = new CTovak_AngleDlg(type, shape, coping, b, u, 0.3f, 110, 30);
//   tool->Create(CTovak_AngleDlg::IDD);
//   tool->ShowWindow();
//
// Construction turns the active view to look along the buccal axis. The
// shape and the coping stay the document's; the tool owns only its curve.
// Closing sets the views' hidden object back to none.
//
// User-interface thread only; every curve update runs inside its handler.

#include <cstdint>

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"

class CObjTriMesh;

class CTovak_AngleDlg : public CInteractionDlg {
public:
    static constexpr int IDD = 424;
    static constexpr int IDC_VERTICAL_EDIT = 1515;
    static constexpr int IDC_HORIZONTAL_EDIT = 1516;
    static constexpr int IDC_VERTICAL_SLIDER = 1517;
    static constexpr int IDC_HORIZONTAL_SLIDER = 1518;
    static constexpr const char* Caption = "Angles Transition Curve";
    static constexpr const char* VerticalLabel = "Vertical Angle (0-180\xC2\xB0)";
    static constexpr const char* HorizontalLabel = "Horicontal Angle (0-90\xC2\xB0)";
    static constexpr int MaxVertical = 180;
    static constexpr int MaxHorizontal = 90;
    // The smoothing of the result onto the shape.
    static constexpr float SmoothLimit = 0.3f;
    static constexpr int SmoothIterations = 5;

    // toothType 0 front tooth, else molar; coping may be null (a pontic);
    // buccal and occlusal are unit vectors; distance in mm; angles in degrees.
    CTovak_AngleDlg(int toothType, CObjTriMesh* shape, CObjTriMesh* coping, const float buccal[3],
                    const float occlusal[3], float distance, int vertical, int horizontal);
    ~CTovak_AngleDlg() override;
    CTovak_AngleDlg(const CTovak_AngleDlg&) = delete;
    CTovak_AngleDlg& operator=(const CTovak_AngleDlg&) = delete;

    // Docks at the main window's right edge, sets the ranges, clamps the
    // angles into sliders and fields and computes the first curve.
    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    // Reads the field, clamps it; a value equal to the stored angle does nothing.
    void OnKillFocusVertical();
    void OnKillFocusHorizontal();
    // A slider moved: a new position updates field, angle and curve.
    void OnHScroll(int sliderId);
    void OnOK() override;
    void PostNcDestroy() override;

    // Recomputes the curve from the current angles; a failing finder leaves
    // what it wrote and is not reported.
    void UpdateTransitionCurve();
    void Draw() override;
    void DrawTool();

    int GetVerticalAngle() const { return m_nVertical; }
    int GetHorizontalAngle() const { return m_nHorizontal; }
    const CObjPtCloud& GetCurve() const { return m_Curve; }
    // How often the finder ran since construction.
    int64_t GetCurveUpdateCount() const { return m_nCurveUpdates; }

    static int ClampAngle(int value, int maximum);

private:
    // The view looks along buccal, mesial to the right, occlusal up.
    void TurnViewToBuccal();
    void SetAngle(int& stored, int value, int editId, int sliderId, bool writeField, bool moveSlider);
    static int ParseAngle(const std::string& text);

    int m_nToothType;
    CObjTriMesh* m_pShape;
    CObjTriMesh* m_pCoping;
    CObjPtCloud m_Curve;
    float m_fBuccal[3];
    float m_fOcclusal[3];
    float m_fDistance;
    int m_nVertical;
    int m_nHorizontal;
    int64_t m_nCurveUpdates = 0;
};
