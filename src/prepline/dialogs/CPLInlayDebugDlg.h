#pragma once
// The developer viewer of the inlay preparation-line detections and of the
// stump equator ("PL-Debug", template 349). Each caller hands over its
// slices in its own way, named by the data variant:
//   0  slices of the guide-curve detection, given in the detection frame;
//   1  radial sections, given in their slice frames;
//   2  curve-aligned sections (sections in their slice frames, candidates
//      and points in the detection frame) plus a list of plane sections,
//      browsed with the box 1364 "Planes";
//   3  equator sections, given in their slice frames (states ignored).
// The viewer keeps each slice in its slice frame (one slice at a time) and
// in the detection frame ("Show all"). While it is open every document
// object is hidden; it changes no data of the document.
//
//   auto* viewer = new CPLInlayDebugDlg;
//   viewer->SetDebugData(work, slices, line, variant, planes);   // copies
//   viewer->Create(CPLInlayDebugDlg::IDD);
//   viewer->ShowWindow();
//
// User-interface thread only.

#include <vector>

#include "objects/CObjPtCloud.h"
#include "objects/document/CInteractionDlg.h"
#include "prepline/detection/CORVAPLInlaySlice.h"
#include "prepline/dialogs/CPLViewerFrame.h"

class CPLInlayDebugDlg : public CInteractionDlg {
public:
    static constexpr int IDD = CPLViewerFrame::TemplateId;
    // The box 1364 of the template, captioned "Planes" in this viewer.
    static constexpr int IDC_PLANES = CPLViewerFrame::IDC_UNDERCUT;

    CPLInlayDebugDlg();
    ~CPLInlayDebugDlg() override;

    // Stores the variant and copies the working cloud (detection frame), the
    // slices, the final line and, in variant 2, the plane sections (null for
    // none) as that variant gives them. A variant outside 0 to 3 copies
    // nothing. Call once, before Create; the caller keeps its own data.
    void SetDebugData(const CObjPtCloud& work, const std::vector<CORVAPLInlaySlice>& slices, const CObjPtCloud& line,
                      int variant, const std::vector<CORVAPLInlaySlice>* planes);

    bool OnInitDialog() override;
    void OnCommand(int id, int notifyCode) override;
    void PostNcDestroy() override;
    // The views' drawing pass: DrawOverlay.
    void Draw() override;
    // Nothing without a current slice of the list shown; else the variant's
    // drawing of one slice in its frame, or of all slices with "Show all".
    void DrawOverlay();
    // Over the list shown: the working cloud's box with "Show all", else the
    // current record's section's; none without a current slice or section.
    bool GetExtent(float& xMin, float& xMax, float& yMin, float& yMax, float& zMin, float& zMax) override;

    // The box "Planes" after it changed: switches the slider between the
    // slices and the plane sections, each list keeping its position.
    void OnPlanes();
    // Fills the slice-frame object cloud: a copy of the working cloud, moved
    // into the current slice's frame unless the plane sections are shown or
    // there is no current slice.
    void BuildSliceFrameObject();

    CPLViewerFrame& Frame() { return m_Frame; }
    const CPLViewerFrame& Frame() const { return m_Frame; }
    int GetCurrentSlice() const { return m_Frame.GetCurrentSlice(); }
    int GetVariant() const { return m_nVariant; }
    bool ShowsPlanes() const;

    const CObjPtCloud& GetObjectCloud() const { return m_ObjectCloud; }
    const CObjPtCloud& GetSliceFrameObject() const { return m_SliceFrameObject; }
    const CObjPtCloud& GetFinalLine() const { return m_FinalLine; }
    const std::vector<CORVAPLInlaySlice>& GetSlices() const { return m_Slices; }
    const std::vector<CORVAPLInlaySlice>& GetDetectionFrameSlices() const { return m_DetectionSlices; }
    const std::vector<CORVAPLInlaySlice>& GetPlaneSections() const { return m_Planes; }
    float GetYMin() const { return m_fYMin; }
    float GetYMax() const { return m_fYMax; }

private:
    void CopyVariant0(const std::vector<CORVAPLInlaySlice>& slices);
    void CopyVariant12(const std::vector<CORVAPLInlaySlice>& slices, const std::vector<CORVAPLInlaySlice>* planes);
    void CopyVariant3(const std::vector<CORVAPLInlaySlice>& slices);
    void ComputeYRange();
    void CompleteSliceCopies();
    const std::vector<CORVAPLInlaySlice>& ListShown() const;

    void DrawSingleSlice(float base);
    void DrawAllSlices(float base);
    void DrawPlanesSingle(float base);
    void DrawPlanesAll(float base);
    // The class boxes of the variant over one record; `withClass3` false
    // leaves "Class3" out (variant 2's slices).
    void DrawClassBoxes(float base, const CORVAPLInlaySlice& slice, bool withClass3) const;
    void DrawFinalLine();

    CPLViewerFrame m_Frame;
    int m_nVariant = 0;
    CObjPtCloud m_ObjectCloud;
    CObjPtCloud m_SliceFrameObject;
    CObjPtCloud m_FinalLine;
    std::vector<CORVAPLInlaySlice> m_Slices;
    std::vector<CORVAPLInlaySlice> m_DetectionSlices;
    std::vector<CORVAPLInlaySlice> m_Planes;
    int m_nSlicePosition = 0;
    int m_nPlanePosition = 0;
    float m_fYMin = 0.0f;
    float m_fYMax = 0.0f;
};
