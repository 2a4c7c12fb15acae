#pragma once
// The part of the two scan simulation tools that does not depend on the
// scanner: the scanner frame (position and the view's right and up vectors at
// the last pick), the scans made since the tool opened, the accepted flag, the
// frame cloud and the simulation itself. A pick reads the tool's edits, logs
// them, sets the frame to the picked point and the view's axes and keeps the
// scan when the simulation succeeded with points; OK hands the scans to the
// document (HandOverScans), Cancel and a close request delete them.
//
// `Simulation` is CORVAScanSimulation or CIOScanSimulation: SimulateScan(P,
// right, up, cloud) and the field size m_fWidth x m_fHeight (mm).
//
// User-interface thread only.

#include <memory>

#include "document/ToolSupport.h"
#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"
#include "objects/document/CORVAView.h"
#include "platform/Services.h"
#include "scanners/intraoral/ScanSimToolSupport.h"

namespace orvena::scanners::scansim {

template <class Simulation>
class ScanSimTool : public CInteractionDlg {
public:
    // The dispatcher builds the tool on the generic template and creates its
    // window from the tool's own; clicks pick on the listed objects.
    ScanSimTool() : CInteractionDlg(EmptyTemplate), m_pSimulation(std::make_unique<Simulation>())
    {
        pickMode = PickModeObjects;
    }

    // false: the parameters into the edits; true: the edits into the
    // parameters (a text without a number keeps its value).
    virtual void DoDataExchange(bool saveAndValidate) = 0;

    void OnOK() override
    {
        m_bAccepted = true;
        CInteractionDlg::OnOK();
    }
    void OnCancel() override
    {
        m_bAccepted = false;
        CInteractionDlg::OnCancel();
    }
    // The scans to the document when accepted (else deleted), then the base.
    void PostNcDestroy() override
    {
        HandOverScans(m_pDoc, objects.empty() ? nullptr : objects.front(), m_bAccepted, m_vScans);
        orvena::document::tools::RedrawViews(m_pDoc);
        CInteractionDlg::PostNcDestroy();
    }

    // A pick on a listed object scans there.
    void OnObjectPicked(CORVAObject*, int, int, const float hitPoint[3], int) override { OnPicked(hitPoint); }
    // One scan at P from the view, with the wait cursor throughout.
    void OnPicked(const float* P)
    {
        orvena::platform::WaitCursor wait;
        DoDataExchange(true);
        LogParameters();
        for (int k = 0; k < 3; ++k)
            m_fPosition[k] = P[k];
        if (CORVAView* view = PaintingView()) {
            view->GetOpenGL().GetRightVector(m_fRight);
            view->GetOpenGL().GetUpVector(m_fUp);
        }
        BuildFrame();
        ScanAtFrame();
        orvena::document::tools::RedrawViews(m_pDoc);
    }
    // One scan with the stored frame, kept when it succeeded with points.
    // True when kept.
    bool ScanAtFrame()
    {
        auto scan = std::make_unique<CObjPtCloud>();
        if (m_pSimulation->SimulateScan(m_fPosition, m_fRight, m_fUp, *scan) != 0 || scan->GetNumPoints() == 0)
            return false;
        m_vScans.push_back(std::move(scan));
        return true;
    }

    static void ComputeFrameCorners(const float* centre, const float* right, const float* up, float a, float b,
                                    float* corners)
    {
        scansim::ComputeFrameCorners(centre, right, up, a, b, corners);
    }

    Simulation& GetSimulation() { return *m_pSimulation; }
    const ScanList& GetScans() const { return m_vScans; }
    const CObjPtCloud& GetFrameCloud() const { return m_FrameCloud; }
    bool IsAccepted() const { return m_bAccepted; }

    // The scanner frame: field centre and its unit axes.
    float m_fPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_fRight[3] = {1.0f, 0.0f, 0.0f};
    float m_fUp[3] = {0.0f, 1.0f, 0.0f};

protected:
    // The parameter line every pick logs.
    virtual void LogParameters() = 0;
    // The base initialisation with the caption, then the edits filled, the
    // pick hint requested for status pane 1 and the views redrawn; the tool
    // hands its meshes to the simulation in between (`loadMeshes`).
    template <class LoadMeshes>
    void InitTool(const char* caption, LoadMeshes loadMeshes)
    {
        if (CToolWindow* w = GetWindow())
            w->SetCaption(caption);
        CInteractionDlg::OnInitDialog();
        loadMeshes();
        DoDataExchange(false);
        orvena::document::tools::SetStatus(m_pApp,
                                           orvena::document::tools::LoadString(m_pApp, PickHintString, PickHintText),
                                           1);
        orvena::document::tools::RedrawViews(m_pDoc);
    }
    // The frame cloud: the field's four corners around the stored frame.
    void BuildFrame()
    {
        scansim::BuildFrame(m_FrameCloud, m_fPosition, m_fRight, m_fUp, m_pSimulation->m_fWidth,
                            m_pSimulation->m_fHeight);
    }

    ScanList m_vScans;
    bool m_bAccepted = false;
    CObjPtCloud m_FrameCloud;
    std::unique_ptr<Simulation> m_pSimulation;
};

}   // namespace orvena::scanners::scansim
