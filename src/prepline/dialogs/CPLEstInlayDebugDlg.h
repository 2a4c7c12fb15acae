#pragma once
// The developer viewer of the estimated inlay line ("PL-Debug", template
// 349): after an estimation run in its debug mode it shows the estimation's
// inlay slices one at a time in each slice's own frame, or all of them in
// the estimation frame ("Show all"), with their section points and classes,
// the estimated and final points and the estimated line. While it is open
// every document object is hidden; it changes no data of the document.
//
//   auto* viewer = new CPLEstInlayDebugDlg;
//   viewer->SetDebugData(work, slices, line);   // copies what it draws
//   viewer->Create(CPLEstInlayDebugDlg::IDD);
//   viewer->ShowWindow();
//
// The frame (slice choice, boxes, "Show all", hiding and restoring) is
// CPLViewerFrame; the box 1364 stays on the panel and does nothing here.
// User-interface thread only.

#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"
#include "prepline/detection/CORVAPLInlaySlice.h"
#include "prepline/dialogs/CPLViewerFrame.h"

class CPLEstInlayDebugDlg : public CInteractionDlg {
public:
    static constexpr int IDD = CPLViewerFrame::TemplateId;

    CPLEstInlayDebugDlg();
    ~CPLEstInlayDebugDlg() override;

    // Copies the working cloud (estimation frame), the slices (each in its
    // slice frame: sections, candidates, their classes, the estimated and
    // final points) and the estimated line. Call once, before Create; the
    // caller keeps and frees its own data.
    void SetDebugData(const CObjPtCloud& work, const std::vector<CORVAPLInlaySlice>& slices, const CObjPtCloud& line);

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // The views' drawing pass: DrawOverlay.
    void Draw() override;
    // Nothing without a current slice; one slice in its frame, or all slices
    // with "Show all".
    void DrawOverlay();
    // The working cloud's box with "Show all", else the current slice's
    // section's; none without a current slice.
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    // Fills the slice-frame object cloud: a copy of the working cloud moved
    // into the current slice's frame (emptied without a current slice).
    void BuildSliceFrameObject();

    CPLViewerFrame& Frame() { return m_Frame; }
    const CPLViewerFrame& Frame() const { return m_Frame; }
    int GetCurrentSlice() const { return m_Frame.GetCurrentSlice(); }

    const CObjPtCloud& GetObjectCloud() const { return m_ObjectCloud; }
    const CObjPtCloud& GetSliceFrameObject() const { return m_SliceFrameObject; }
    const CObjPtCloud& GetEstimatedLine() const { return m_EstimatedLine; }
    const std::vector<CORVAPLInlaySlice>& GetSlices() const { return m_Slices; }
    const std::vector<CORVAPLInlaySlice>& GetEstimationFrameSlices() const { return m_FrameSlices; }
    float GetYMin() const { return m_fYMin; }
    float GetYMax() const { return m_fYMax; }

private:
    void DrawSingleSlice(float base);
    void DrawAllSlices(float base);
    void DrawClassBoxes(float base, const CORVAPLInlaySlice& slice) const;

    CPLViewerFrame m_Frame;
    CObjPtCloud m_ObjectCloud;
    CObjPtCloud m_SliceFrameObject;
    CObjPtCloud m_EstimatedLine;
    std::vector<CORVAPLInlaySlice> m_Slices;
    std::vector<CORVAPLInlaySlice> m_FrameSlices;
    float m_fYMin = 0.0f;
    float m_fYMax = 0.0f;
};
