#pragma once
// Vertex-removal reducer on linked point and triangle records. This header
// holds the records and the retriangulation that fills the hole a removed
// point leaves: the triangulation of its ring whose worst triangle is best,
// checked against the tolerance, the existing edges and the edge limit.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/CORVABase.h"

class CReduceSTLFunc : public CORVABase {
public:
    class CReduceTriangle;

    class CReducePoint {
    public:
        CReducePoint() {}
        CReducePoint(float px, float py, float pz) : x(px), y(py), z(pz) {}
        virtual ~CReducePoint() {}

        float x = 0.0f, y = 0.0f, z = 0.0f;
        // 1 created, 0 live, -1 removed.
        int state = 1;
        std::vector<CReduceTriangle*> ring;
    };

    class CReduceTriangle {
    public:
        CReduceTriangle() {}
        CReduceTriangle(CReducePoint* a, CReducePoint* b, CReducePoint* c) : p0(a), p1(b), p2(c) {}
        virtual ~CReduceTriangle() {}

        float nx = 0.0f, ny = 0.0f, nz = 0.0f;
        // 5 settled, 6 rebuilt and not oriented, 0 reached by a walk, -1 deleted.
        int state = 5;
        CReducePoint* p0 = nullptr;
        CReducePoint* p1 = nullptr;
        CReducePoint* p2 = nullptr;
        std::vector<CReducePoint*> tracked;
    };

    CReduceSTLFunc();
    ~CReduceSTLFunc() override;

    // Fills the ring `polygon` of `point` (c >= 3 corners in ring order) as
    // seen along the unit `planeNormal`; `tracked` is the point followed by
    // the points its ring triangles stand for. On true 3(c - 2) corners,
    // three per triangle, were appended to `output`; on false nothing changed.
    // Safe to call from several threads at once on disjoint rings.
    bool RetriangulateRing(const CReducePoint* point, const std::vector<CReducePoint*>& polygon,
                           std::vector<CReducePoint*>& output, const float* planePoint, const float* planeNormal,
                           float currentQuality, const std::vector<CReducePoint*>& tracked) const;

    // Inradius over longest side: 1 / (2 sqrt 3) for an equilateral triangle,
    // 0 when the longest side is 0.
    static float TriangleQuality(const CReducePoint* a, const CReducePoint* b, const CReducePoint* c);
    static float SquaredDistanceToTriangle(const CReducePoint* p, const CReducePoint* a, const CReducePoint* b,
                                           const CReducePoint* c);

    float m_fMinimalQuality = 0.0f;
    float m_fTolerance = 0.0f;
    // 0 or less: no limit.
    float m_fSqMaxEdgeLength = 0.0f;
    // Rings with more corners keep their triangle errors in a hash map instead
    // of a c x c x c table (which would be 500 MB for 500 corners); the
    // results are the same either way.
    int m_nDenseCacheCorners = 64;

private:
    struct RingScratch;

    void WeighRingEdges(RingScratch& s) const;
    float TriangulatePolygon(RingScratch& s, CReducePoint* const* P, int n, CReducePoint** out) const;
    float TriangleError(RingScratch& s, const CReducePoint* a, const CReducePoint* b, const CReducePoint* c) const;
    float InteriorError(const RingScratch& s, const CReducePoint* a, const CReducePoint* b,
                        const CReducePoint* c) const;
    bool IsValidDiagonal(const RingScratch& s, CReducePoint* const* P, int n, int i, int j) const;
    bool CheckNewEdges(const RingScratch& s, const std::vector<CReducePoint*>& triangles) const;
};
