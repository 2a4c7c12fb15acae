#pragma once
// The modal parameter dialogs of the stitching commands and of the meshing
// with normal files, without widgets: each command sets the members, calls
// DoModal (which hands a DialogModel keyed by the control ids of
// platform/StitchDialogs.h to the platform UI) and reads the members after
// OK; on Cancel they stay as they were. Numbers are taken as typed (no
// range). User-interface thread only.

#include <string>

#include "platform/StitchDialogs.h"

// "Stitch Meshes" (template 410).
class CStitchMeshesDlg {
public:
    static constexpr int IDD = orvena::platform::dlg::StitchMeshesTemplate;
    static constexpr int IDC_REINFORCEMENT = orvena::platform::dlg::StitchMeshesReinforcement;
    static constexpr int IDC_STRAIGHT = orvena::platform::dlg::StitchMeshesStraight;
    static constexpr int IDC_CROWN_REINFORCED = orvena::platform::dlg::StitchMeshesCrownReinforced;
    static constexpr int IDC_INLAY_REINFORCED = orvena::platform::dlg::StitchMeshesInlayReinforced;
    static constexpr int IDC_FLIP = orvena::platform::dlg::StitchMeshesFlip;
    static constexpr int IDC_KEEP = orvena::platform::dlg::StitchMeshesKeepOldData;

    CStitchMeshesDlg();
    virtual ~CStitchMeshesDlg();

    bool DoModal();

    float m_fReinforcement = 0.0f;   // mm
    int m_nFlip = 0;                 // check "Flip Result"
    int m_nKeep = 0;                 // check "Keep old data"
    int m_nType = -1;                // radio index from "Straight" (0); -1 none
};

// "Stitch Patch" (template 475).
class CStitchPatchDlg {
public:
    static constexpr int IDD = orvena::platform::dlg::StitchPatchTemplate;
    static constexpr int IDC_OVERLAP_RADIUS = orvena::platform::dlg::StitchPatchOverlapRadius;
    static constexpr int IDC_SAMPLE_RADIUS = orvena::platform::dlg::StitchPatchSampleRadius;
    static constexpr int IDC_FILTER_RADIUS = orvena::platform::dlg::StitchPatchFilterRadius;
    static constexpr int IDC_MESHING_RADIUS = orvena::platform::dlg::StitchPatchMeshingRadius;
    static constexpr int IDC_KEEP = orvena::platform::dlg::StitchPatchKeepOldData;

    CStitchPatchDlg();
    virtual ~CStitchPatchDlg();

    bool DoModal();

    float m_fOverlapRadius = 0.0f;   // mm
    float m_fSampleRadius = 0.0f;    // mm
    float m_fFilterRadius = 0.0f;    // mm
    float m_fMeshingRadius = 0.0f;   // times the sample radius
    int m_nKeep = 0;
};

// Meshing of points with normal files (template 183); the caller's caption
// replaces the template's "Check Normals Using Nrv File".
class CSurfRecDlg {
public:
    static constexpr int IDD = orvena::platform::dlg::SurfRecTemplate;
    static constexpr int IDC_FIT_PLANE_RADIUS = orvena::platform::dlg::SurfRecFitPlaneRadius;
    static constexpr int IDC_CUBE_SIZE = orvena::platform::dlg::SurfRecCubeSize;
    static constexpr int IDC_CALC_DIST_RADIUS = orvena::platform::dlg::SurfRecCalcDistRadius;
    static constexpr int IDC_KEEP = orvena::platform::dlg::SurfRecKeepOldData;
    static constexpr const char* TemplateCaption = "Check Normals Using Nrv File";

    CSurfRecDlg();
    virtual ~CSurfRecDlg();

    bool DoModal();

    int m_nKeep = 0;
    float m_fCubeSize = 0.0f;
    float m_fCalcDistRadius = 0.0f;
    float m_fFitPlaneRadius = 0.0f;
    std::string m_strCaption;   // empty: the template's caption
};
