#pragma once
// Hand-made inlay slices for the viewer tests: n half-planes about the z
// axis, slice i at the angle 2 pi i / n, each with a frame that also shifts
// (so that a forgotten translation shows), a section of six points, a
// polyline of four with one class each, three candidates with their kinds,
// a tracked and a final point, a state and its two values. The contents are
// laid out in the slice frame; each part can be handed over in the slice
// frame or in the detection frame, as the viewers' callers do.

#include <cmath>
#include <memory>
#include <vector>

#include "objects/CObjPtCloud.h"
#include "prepline/detection/CORVAPLInlaySlice.h"
#include "prepline/dialogs/PLViewerDrawing.h"

namespace orvena::test {

enum class Given { SliceFrame, DetectionFrame };

struct InlaySliceLayout {
    int count = 8;
    // Sections and polylines.
    Given sections = Given::SliceFrame;
    // Candidates, tracked and final points.
    Given candidates = Given::SliceFrame;
    // Kinds of the three candidates and classes of the four polyline points.
    std::vector<int> candidateKinds = {9, 5, 7};
    std::vector<int> polylineClasses = {5, 7, 9, 0};
};

inline void SliceFrameOf(int i, int n, float rotation[9], float translation[3])
{
    const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
    const float c = std::cos(a), s = std::sin(a);
    const float r[9] = {c, s, 0.0f, 0.0f, 0.0f, 1.0f, -s, c, 0.0f};
    for (int k = 0; k < 9; ++k)
        rotation[k] = r[k];
    translation[0] = -0.5f;
    translation[1] = 0.25f;
    translation[2] = 0.125f;
}

inline CORVAPt LocalPoint(float x, float y, float nx = 0.0f, float ny = 0.0f)
{
    CORVAPt p;
    p.x = x;
    p.y = y;
    p.z = 0.125f;   // on the slice plane moved by the translation
    p.nx = nx;
    p.ny = ny;
    return p;
}

// The slice's contents in its own frame (rotation and translation set).
inline CORVAPLInlaySlice SliceFrameRecord(int i, const InlaySliceLayout& layout)
{
    CORVAPLInlaySlice s;
    SliceFrameOf(i, layout.count, s.Rotation, s.Translation);
    s.Section = std::make_unique<CObjPtCloud>();
    for (int k = 0; k < 6; ++k)
        s.Section->AddPoint(LocalPoint(1.0f + 0.5f * k, -1.5f + 0.5f * k));
    s.Polyline = std::make_unique<CObjPtCloud>();
    for (int k = 0; k < 4; ++k)
        s.Polyline->AddPoint(LocalPoint(1.5f + 0.5f * k, -1.0f + 0.5f * k));
    s.PointLabels = layout.polylineClasses;
    s.PointValues = {0.5f, 0.25f, 0.125f, -1.0f};
    s.Candidates = std::make_unique<CObjPtCloud>();
    for (int k = 0; k < 3; ++k)
        s.Candidates->AddPoint(LocalPoint(2.0f + 0.5f * k, 0.5f));
    s.CandidateKinds = layout.candidateKinds;
    s.TrackPoint = LocalPoint(3.0f, 1.0f, 0.0f, 1.0f);
    s.TrackPoint.colour = 0x00123456u;
    s.TrackPoint.tag = 3;
    s.SmoothPoint = LocalPoint(2.75f, 0.75f, 0.5f, 0.0f);
    s.SmoothPoint.tag = 4;
    s.State = i % 3 == 0 ? 2 : 1;
    s.StateValue = 0.5f + static_cast<float>(i);
    s.StateIndex = 10 + i;
    for (CObjPtCloud* cloud : {s.Section.get(), s.Polyline.get(), s.Candidates.get()})
        cloud->ComputeBoundingBox();
    return s;
}

inline std::unique_ptr<CObjPtCloud> BackToDetection(const CObjPtCloud& cloud, const float* r, const float* t)
{
    auto out = std::make_unique<CObjPtCloud>();
    for (const CORVAPt& q : cloud.m_vPoints)
        out->AddPoint(orvena::pldraw::ToDetectionFrame(q, r, t));
    out->ComputeBoundingBox();
    return out;
}

// The slices as a caller hands them over.
inline std::vector<CORVAPLInlaySlice> MakeInlaySlices(const InlaySliceLayout& layout)
{
    std::vector<CORVAPLInlaySlice> slices;
    for (int i = 0; i < layout.count; ++i) {
        CORVAPLInlaySlice s = SliceFrameRecord(i, layout);
        const float* r = s.Rotation;
        const float* t = s.Translation;
        if (layout.sections == Given::DetectionFrame) {
            s.Section = BackToDetection(*s.Section, r, t);
            s.Polyline = BackToDetection(*s.Polyline, r, t);
        }
        if (layout.candidates == Given::DetectionFrame) {
            s.Candidates = BackToDetection(*s.Candidates, r, t);
            s.TrackPoint = orvena::pldraw::ToDetectionFrame(s.TrackPoint, r, t);
            s.SmoothPoint = orvena::pldraw::ToDetectionFrame(s.SmoothPoint, r, t);
        }
        slices.push_back(std::move(s));
    }
    return slices;
}

// How each variant's caller hands its slices over.
inline InlaySliceLayout LayoutOfVariant(int variant, int count)
{
    InlaySliceLayout layout;
    layout.count = count;
    if (variant == 0) {
        layout.sections = Given::DetectionFrame;
        layout.candidates = Given::DetectionFrame;
    } else if (variant == 2) {
        layout.candidates = Given::DetectionFrame;
    }
    // One code of "Class1" for every variant's palette, drawn in (1, 0.5, 0.5).
    layout.candidateKinds = {variant == 3 ? 5 : 9, 0, 0};
    return layout;
}

// A working cloud in the detection frame: a ring of points about the axis.
inline CObjPtCloud MakeWorkCloud()
{
    CObjPtCloud work;
    for (int k = 0; k < 36; ++k) {
        const float a = 6.2831853f * static_cast<float>(k) / 36.0f;
        CORVAPt p;
        p.x = 4.0f * std::cos(a);
        p.y = 4.0f * std::sin(a);
        p.z = -2.0f + 0.1f * static_cast<float>(k);
        p.nz = 1.0f;
        work.AddPoint(p);
    }
    work.ComputeBoundingBox();
    return work;
}

inline CObjPtCloud MakeLine(int points)
{
    CObjPtCloud line;
    for (int k = 0; k < points; ++k)
        line.AddPoint(LocalPoint(static_cast<float>(k), 0.5f * static_cast<float>(k)));
    return line;
}

}   // namespace orvena::test
