#pragma once
// The artefact filter of the out-of-core module: the range-scan filter with
// neighbourhoods that admit only points whose normals agree with the
// reference point's (normal · normal >= 0.5; a point with a zero normal is
// not even its own neighbour), a part split that keeps every part of at
// least a minimum size, and a setting that leaves the quadric steps out.
//
// The cloud operations of the range filter serve here unchanged but for
// that neighbourhood rule (SmoothCloudNormals, QuadricFilterCloud,
// QuadricCheckPoint, WeightedNormal, WeightedCentroidAndNormal, GrowPart).
// Every operation reads the source and appends to the destination, whose
// bounding box it recomputes. FilterCloudArtefacts reads the "WU" settings
// `QuadFilter` and `SplitLimit` of the application on each call.
//
// Created on the stack for one command or one pipeline run; user-interface
// thread, one call at a time per object.

#include <vector>

#include "scanners/range/CQRXFilterArtefacts.h"

class CORVAObject;
class CORVAPt;
class CObjPtCloud;

class CWU_FilterArtefacts : private CQRXFilterArtefacts {
public:
    using CQRXFilterArtefacts::CertainTag;
    using CQRXFilterArtefacts::Failed;
    using CQRXFilterArtefacts::Ok;
    // Neighbours' normals must agree with the reference normal this much.
    static constexpr float NeighbourMinDot = 0.5f;

    CWU_FilterArtefacts();
    ~CWU_FilterArtefacts() override;

    // The services of the base (monitor, document, view, application, maths).
    using CORVABase::m_MathCore;
    using CORVABase::m_pApp;
    using CORVABase::m_pDoc;
    using CORVABase::m_pMathCore;
    using CORVABase::m_pMonitor;
    using CORVABase::m_pView;

    // ---- the range filter's operations with normal-filtered neighbourhoods ----
    using CQRXFilterArtefacts::GrowPart;
    using CQRXFilterArtefacts::QuadricCheckPoint;
    using CQRXFilterArtefacts::QuadricFilterCloud;
    using CQRXFilterArtefacts::SmoothCloudNormals;
    using CQRXFilterArtefacts::WeightedCentroidAndNormal;
    using CQRXFilterArtefacts::WeightedNormal;

    // The parts of the source connected through normal-filtered neighbours
    // within `radius` (numbered from 0 in the order of their first points):
    // the points of every part of at least `minimum` points, in source
    // order. A negative minimum keeps every part of the largest size, 0 every
    // part. Logs "Result: %d parts\n" and "Keeping part %d (%d points)\n" per
    // kept part, timed as "Splitting". The source is not changed.
    int SplitKeepParts(CObjPtCloud& source, CObjPtCloud& destination, float radius, int minimum);

    // `QuadFilter` 0: FilterConfidentParts. Otherwise normals (3 avg,
    // minimum 1), the quadric test (6 avg, limit 3 avg), the parts of at
    // least `SplitLimit` points (3 avg), quadric tests at 4, 3 and 2 avg with
    // limits 2, 1 and 0.5 avg, normals again (3 avg, minimum 1); each step
    // measures its input's average point distance anew. 0, or -1 when a step
    // fails.
    int FilterCloudArtefacts(CObjPtCloud& source, CObjPtCloud& destination);
    // Normals (3 avg, minimum 1), the points with tag >= 2, then the parts of
    // at least `SplitLimit` points (3 avg). 0 or -1.
    int FilterConfidentParts(CObjPtCloud& source, CObjPtCloud& destination);
    // Every point with tag >= 2, in order. 0, or -1 when source and
    // destination are one cloud.
    int KeepConfidentPoints(CObjPtCloud& source, CObjPtCloud& destination);
    // GrowPart, but a neighbour joins only when its distance from the plane
    // through the popped point along that point's normal is at most
    // `planeDistance`. Returns the number of points popped.
    using CQRXFilterArtefacts::GrowPartNearPlane;

    // 33236 "Filter Artefacts": FilterCloudArtefacts on each selected point
    // cloud, whose place the filtered copy takes.
    void FilterArtefacts(const std::vector<CORVAObject*>& selection);
};
