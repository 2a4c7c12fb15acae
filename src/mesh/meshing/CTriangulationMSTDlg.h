#pragma once
// "Mesh Unstructured Points" (template 230), the parameters of meshing a
// cloud through its implicit surface: the Riemann radius, the plane radius,
// the cube size and the projection radius, each in average point distances,
// the smoothing factor (0 to 1; a value outside is refused and the dialog
// stays open) and "Keep old data". Every member is 0 after construction; the
// command presets them, runs DoModal and reads them back after OK. A model
// that comes back from the user interface with the smoothing factor out of
// range counts as Cancel. The form places itself at the right edge of the
// main window, level with the top of the active view.
//
// User-interface thread only.
//
//   CTriangulationMSTDlg dlg;
//   dlg.m_fRiemannRadius = 2.8f; ...
//   if (!dlg.DoModal()) return;   // Cancel: nothing changes

#include <cstdint>

#include "platform/DialogModel.h"

class CTriangulationMSTDlg {
public:
    static constexpr int IDD = 230;
    static constexpr int IDC_KEEP_OLD_DATA = 1015;
    static constexpr int IDC_PLANE_RADIUS = 1079;
    static constexpr int IDC_CUBE_SIZE = 1080;
    static constexpr int IDC_PROJECTION_RADIUS = 1081;
    static constexpr int IDC_RIEMANN_RADIUS = 1082;
    static constexpr int IDC_SMOOTHING_FACTOR = 1083;
    static constexpr const char* Title = "Mesh Unstructured Points";
    static constexpr const char* LengthUnit = "* avg. ptdistance";
    static constexpr const char* SmoothingUnit = "(0...1)";
    static constexpr double MinSmoothing = 0.0;
    static constexpr double MaxSmoothing = 1.0;

    CTriangulationMSTDlg();
    virtual ~CTriangulationMSTDlg();

    // The members as the dialog's fields, keyed by control id, in the order
    // the dialog shows them.
    orvena::platform::DialogModel MakeModel() const;
    // Takes the fields back into the members.
    void ReadModel(const orvena::platform::DialogModel& model);
    // True for OK (the members then hold the answers); Cancel leaves them.
    bool DoModal();

    int32_t m_nKeepOldData = 0;
    float m_fCubeSize = 0.0f;           // times the average point distance
    float m_fProjectionRadius = 0.0f;   // times the average point distance
    float m_fPlaneRadius = 0.0f;        // times the average point distance
    float m_fReserved = 0.0f;           // shown by no control
    float m_fRiemannRadius = 0.0f;      // times the average point distance
    float m_fSmoothingFactor = 0.0f;    // 0 to 1
};
