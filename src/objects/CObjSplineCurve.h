#pragma once
// Free-form space curve (kind 6): a B-spline of knots t0..tK−1 (non-decreasing,
// expected in [0, 1]) and control points P0..PN−1 of degree p = K − N − 1,
// evaluated by de Boor's algorithm in single precision. The spline functions
// of the fitting library build it, the smoother keeps one to resample
// polylines. It draws, picks and boxes itself through an open polyline of
// samples made once, on first need: a curve whose knots or control points
// change afterwards keeps its old samples until Clear empties them.
//
// Record: int32 K; K float32 knots; the control points as a CObjPtCloud
// record including its closing normals byte; int32 cached span.
//
// Not thread-safe, not even for evaluation: Evaluate moves the cached span.

#include <cstdint>
#include <string>
#include <vector>

#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"

class CObjSplineCurve : public CORVAObject {
public:
    // Kind 6; room for 100 knots and 300 control points; span 0; samples in
    // display mode 5.
    CObjSplineCurve();
    ~CObjSplineCurve() override;

    // Degree K − N − 1 (negative for data that is no curve).
    int GetDegree() const;
    // True when the data can be evaluated: at least one control point and a
    // degree of at least 0.
    bool IsValid() const;

    // Empties knots, control points and samples; span 0.
    void Clear();
    void Reserve(int knotCount, int controlPointCount);
    // Appends a control point with normal 0, default colour, tag 0.
    void AddControlPoint(float x, float y, float z);

    // The curve point at t. t > t_{K−1} − 1e-4 gives the last control point.
    // Otherwise the span search starts at the cached span and stores every
    // span it tries; a parameter outside every non-empty span of the domain
    // (such as t below t_p) is evaluated on the nearest such span's
    // polynomial, which at t_p is the curve's start. An invalid curve gives
    // (0, 0, 0) without control points, else the first control point.
    void Evaluate(float t, float& x, float& y, float& z);
    // Empties the cloud and fills it with about n curve points, shared among
    // the spans by parameter length: the knot points (tag 1; the first and
    // last control point at the ends) and the points between them (tag 0).
    // An invalid curve leaves the cloud empty.
    void SampleToCloud(CObjPtCloud& cloud, int n);
    // The same with points about `spacing` mm apart along the curve (arc
    // length estimated from ten chords per span). A spacing that is not
    // positive gives only the knot points and the last control point.
    void SampleBySpacing(CObjPtCloud& cloud, float spacing);
    // Fills `other` with the derivative curve: knots t1..tK−2, control
    // points Q_i = p·(P_{i+1} − P_i)/(t_{i+p+1} − t_{i+1}) (0 where that knot
    // difference is 0). 0 on success; -1 (other untouched) when the degree is
    // below 1 or the curve is invalid. `other` may be this curve.
    int BuildDerivativeCurve(CObjSplineCurve& other);
    // Cox–de Boor value at t of basis function i of degree k − 2 (the spline
    // functions pass k = 5 for cubics); the last basis function of degree p
    // is 1 at the end of the domain. 0 for k < 2, a degree above the curve's,
    // or an index outside the knot vector; terms over an empty knot interval
    // count 0.
    float EvaluateBasis(int i, int k, float t);

    CObjPtCloud& GetSampleCloud() { return m_SamplePoints; }

    // The record of Save and Load, which CObjBSplineCurve writes too
    // (workspaces read kind 6 as a spline curve). The reader takes an empty
    // control cloud, stores the closing byte as its normals flag and returns
    // false, with its outputs in an unspecified state, for a short or corrupt
    // record.
    static bool ReadCurveRecord(CORVAFile& file, std::vector<float>& knots, CObjPtCloud& control, int32_t& span);
    static void WriteCurveRecord(CORVAFile& file, const std::vector<float>& knots, CObjPtCloud& control, int32_t span);
    int GetSpan() const { return m_nSpan; }
    void SetSpan(int span) { m_nSpan = span; }

    // ---- virtual operations -------------------------------------------------

    // Polyline pick of the samples (open); -1 while never drawn or boxed.
    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // Mean of the control points; (0, 0, 0) without any.
    void ComputeCenter() override;
    // Control points and samples mapped as points; box recomputed.
    void Transform(const CORVAQTrafo& trafo) override;
    // Adds a copy (knots, control points, samples, span, box) to the document;
    // status text of the source followed by ", copied". -1 without a document.
    int Duplicate() override;
    // Every pass: the samples (made with 1000 points when empty) as open
    // polyline; pass 7 first draws the box and sets the highlight colour. The
    // label flag is ignored.
    void Draw(int pass, int label) override;
    // "Number of knots: %d\n" "Polynomial degree: %d\n".
    void GetInfo(std::string& text) override;
    // Appends the knots and control points of the record; false (curve
    // unchanged) for a short or corrupt record.
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    void ComputeBoundingBox() override;

    std::vector<float> m_vKnots;
    CObjPtCloud m_ControlPoints;
    CObjPtCloud m_SamplePoints;
    int32_t m_nSpan = 0;

private:
    // Finds the span for t as Evaluate does; -1 when the curve has no
    // non-empty span.
    int FindSpan(float t);
    // The knot point of span i: a copy of P0 for the first span, else the
    // curve point at t_i; tag 1.
    CORVAPt KnotPoint(int i);
    CORVAPt CurvePoint(float t);
    void EnsureSamples();
};
