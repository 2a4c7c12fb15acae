/*
 * Fills a local DialogModel from the members, lets the platform UI run it, and copies the values
 * back only after RunDialog returns true, so the early return has nothing to restore. The DoModal
 * methods share no state. Each value is read back under the control id it was added with, so the
 * two halves of a method must change together.
 */
#include "mesh/repair/StitchDialogs.h"

#include "platform/DialogModel.h"
#include "platform/Services.h"

using orvena::platform::DialogModel;

CStitchMeshesDlg::CStitchMeshesDlg() {}

CStitchMeshesDlg::~CStitchMeshesDlg() {}

bool CStitchMeshesDlg::DoModal()
{
    DialogModel model(IDD, "Stitch Meshes");
    model.AddFloat(IDC_REINFORCEMENT, "Reinforcement:", m_fReinforcement);
    // The first radio button's id stands for the whole group, and the label order defines m_nType:
    // 0 Straight, 1 Crown Reinforced, 2 Inlay Reinforced.
    model.AddChoice(IDC_STRAIGHT, "Connection Type:", {"Straight", "Crown Reinforced", "Inlay Reinforced"}, m_nType);
    model.AddBool(IDC_FLIP, "Flip Result", m_nFlip != 0);
    model.AddBool(IDC_KEEP, "Keep old data", m_nKeep != 0);
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    m_fReinforcement = static_cast<float>(model.GetFloat(IDC_REINFORCEMENT));
    // Normalises the flag: an m_nFlip of 5 is shown checked and, if left so, comes back as 1.
    m_nFlip = model.GetBool(IDC_FLIP) ? 1 : 0;
    m_nKeep = model.GetBool(IDC_KEEP) ? 1 : 0;
    m_nType = model.GetChoice(IDC_STRAIGHT);
    return true;
}

CStitchPatchDlg::CStitchPatchDlg() {}

CStitchPatchDlg::~CStitchPatchDlg() {}

bool CStitchPatchDlg::DoModal()
{
    DialogModel model(IDD, "Stitch Patch");
    model.AddFloat(IDC_OVERLAP_RADIUS, "Overlap Radius:", m_fOverlapRadius);
    model.AddFloat(IDC_SAMPLE_RADIUS, "Sample Radius:", m_fSampleRadius);
    model.AddFloat(IDC_FILTER_RADIUS, "Filter Radius:", m_fFilterRadius);
    model.AddFloat(IDC_MESHING_RADIUS, "Meshing Radius:", m_fMeshingRadius);
    model.AddBool(IDC_KEEP, "Keep old data", m_nKeep != 0);
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    m_fOverlapRadius = static_cast<float>(model.GetFloat(IDC_OVERLAP_RADIUS));
    m_fSampleRadius = static_cast<float>(model.GetFloat(IDC_SAMPLE_RADIUS));
    m_fFilterRadius = static_cast<float>(model.GetFloat(IDC_FILTER_RADIUS));
    // Stored as the typed factor: with a sample radius of 0.2 and 3 entered here, the member holds
    // 3, not 0.6.
    m_fMeshingRadius = static_cast<float>(model.GetFloat(IDC_MESHING_RADIUS));
    m_nKeep = model.GetBool(IDC_KEEP) ? 1 : 0;
    return true;
}

CSurfRecDlg::CSurfRecDlg() {}

CSurfRecDlg::~CSurfRecDlg() {}

bool CSurfRecDlg::DoModal()
{
    // m_strCaption itself stays empty when the template's caption is used, so the choice is made
    // afresh on the next call.
    DialogModel model(IDD, m_strCaption.empty() ? std::string(TemplateCaption) : m_strCaption);
    model.AddFloat(IDC_FIT_PLANE_RADIUS, "FitPlane Radius:", m_fFitPlaneRadius);
    model.AddFloat(IDC_CUBE_SIZE, "CubeSize:", m_fCubeSize);
    model.AddFloat(IDC_CALC_DIST_RADIUS, "CalcDist Radius:", m_fCalcDistRadius);
    model.AddBool(IDC_KEEP, "Keep old data", m_nKeep != 0);
    if (!orvena::platform::Ui().RunDialog(model))
        return false;
    m_fFitPlaneRadius = static_cast<float>(model.GetFloat(IDC_FIT_PLANE_RADIUS));
    m_fCubeSize = static_cast<float>(model.GetFloat(IDC_CUBE_SIZE));
    m_fCalcDistRadius = static_cast<float>(model.GetFloat(IDC_CALC_DIST_RADIUS));
    m_nKeep = model.GetBool(IDC_KEEP) ? 1 : 0;
    return true;
}
