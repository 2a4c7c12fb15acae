#pragma once
// The developer viewer of the stump preparation-line detection ("PL-Debug",
// template 349): after a detection run in its debug mode it shows the
// detection's slices one at a time in each slice's own frame, or all of them
// together in the detection frame ("Show all"), with their raw and sorted
// sections, candidate classes, tracked and final points, undercut points and
// runs, the working cloud and the tracks the tracker published in the
// application's shared data. While it is open every document object is
// hidden; it changes no data of the document.
//
//   auto* viewer = new CPLDebugDlg;
//   viewer->SetDebugData(work, slices, line, &runs);   // copies everything
//   viewer->Create(CPLDebugDlg::IDD);
//   viewer->ShowWindow();
//
// The frame (slice choice, boxes, "Show all", hiding and restoring) is
// CPLViewerFrame. User-interface thread only.

#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"
#include "prepline/detection/CORVAPLSlice.h"
#include "prepline/dialogs/CPLViewerFrame.h"

class CPLDebugDlg : public CInteractionDlg {
public:
    static constexpr int IDD = CPLViewerFrame::TemplateId;

    CPLDebugDlg();
    ~CPLDebugDlg() override;

    // Copies the working cloud (detection frame), the slices (each in its
    // slice frame), the final line and the undercut run clouds (pairs: the
    // two border curves of one run; null for none). Call once, before
    // Create; the caller keeps and frees its own data.
    void SetDebugData(const CObjPtCloud& work, const std::vector<CORVAPLSlice>& slices, const CObjPtCloud& line,
                      const std::vector<std::unique_ptr<CObjPtCloud>>* runs);

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // The overlay: nothing without a current slice; one slice in its frame,
    // or all slices with "Show all".
    void Draw() override;
    // The working cloud's box with "Show all", else the current slice's raw
    // section's; none without a current slice.
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    // Fills the slice-frame object cloud: the working cloud moved into the
    // current slice's frame (nothing without a current slice).
    void BuildSliceFrameObject();

    CPLViewerFrame& Frame() { return m_Frame; }
    const CPLViewerFrame& Frame() const { return m_Frame; }
    int GetCurrentSlice() const { return m_Frame.GetCurrentSlice(); }

    const CObjPtCloud& GetObjectCloud() const { return m_ObjectCloud; }
    const CObjPtCloud& GetSliceFrameObject() const { return m_SliceFrameObject; }
    const CObjPtCloud& GetFinalLine() const { return m_FinalLine; }
    const std::vector<CORVAPLSlice>& GetSlices() const { return m_Slices; }
    const std::vector<CORVAPLSlice>& GetDetectionFrameSlices() const { return m_DetectionSlices; }
    const std::vector<CObjPtCloud>& GetRuns() const { return m_Runs; }
    float GetYMin() const { return m_fYMin; }
    float GetYMax() const { return m_fYMax; }

private:
    float BasePointSize() const;
    void DrawSingleSlice(float base);
    void DrawAllSlices(float base);

    CPLViewerFrame m_Frame;
    CObjPtCloud m_ObjectCloud;
    CObjPtCloud m_SliceFrameObject;
    CObjPtCloud m_FinalLine;
    std::vector<CORVAPLSlice> m_Slices;
    std::vector<CORVAPLSlice> m_DetectionSlices;
    std::vector<CObjPtCloud> m_Runs;
    float m_fYMin = 0.0f;
    float m_fYMax = 0.0f;
};
