#pragma once
// B-spline curve object (kind 6): degree, control points (one row per point,
// one column per coordinate) and knot vector, as the B-spline fits make them.
// The mathematics lives in the embedded calculator; the object draws, picks
// and boxes the curve through a polyline of samples made on first use. The
// samples are made once: a curve whose data changes after it was drawn keeps
// drawing the old samples until Transform or Clear renews them. The derivative
// curves, in contrast, are dropped by every setter of degree, knots and
// control points.
//
// Workspaces read kind 6 as a CObjSplineCurve, so Save writes the spline
// curve's record (float knots, control points as a point-cloud record, span)
// and Load reads that record back.
//
// User-interface thread only; evaluation moves the span index.

#include <cstdint>
#include <memory>
#include <string>

#include "objects/CCalcBSplineCurve.h"
#include "objects/CORVAObject.h"

class CMathMatrix;
class CMathVector;
class CObjPtCloud;

class CObjBSplineCurve : public CORVAObject {
public:
    // Dimension 0, degree 0, no data, span 0; the base kind and display mode.
    CObjBSplineCurve();
    // As above with the id, kind 6 and display mode 5.
    explicit CObjBSplineCurve(int id);
    // n × dimension control matrix and knotCount knots, all 0; span = degree.
    CObjBSplineCurve(int dimension, int degree, int controlPointCount, int knotCount);
    // Takes ownership of both; span = degree.
    CObjBSplineCurve(int dimension, int degree, CMathMatrix* controlPoints, CMathVector* knots);
    ~CObjBSplineCurve() override;
    CObjBSplineCurve(const CObjBSplineCurve&) = delete;
    CObjBSplineCurve& operator=(const CObjBSplineCurve&) = delete;

    int GetDimension() const { return m_nDimension; }
    void SetDimension(int dimension) { m_nDimension = dimension; }
    int GetDegree() const { return m_nDegree; }
    void SetDegree(int degree);
    // Rows of the control matrix; 0 without one.
    int GetControlPointCount() const;
    double GetControlValue(int point, int coordinate) const;
    // Writes one element and drops the derivative curves.
    void SetControlValue(int point, int coordinate, double value);
    // Takes ownership (null allowed) and drops the derivative curves.
    void SetControlPoints(CMathMatrix* controlPoints);
    CMathMatrix* GetControlPoints() const { return m_pControlPoints.get(); }
    // Length of the knot vector; 0 without one.
    int GetKnotCount() const;
    double GetKnot(int index) const;
    // Writes one knot and drops the derivative curves.
    void SetKnot(int index, double value);
    CMathVector* GetKnotVector() const { return m_pKnots.get(); }
    // Takes ownership (null allowed) and drops the derivative curves.
    void SetKnotVector(CMathVector* knots);
    int GetSpan() const { return m_nSpan; }
    // span = index when degree <= index < knot count − degree − 1, else degree.
    void SetSpan(int index);
    // The cached derivative curve (owned), null until the calculator makes it.
    CObjBSplineCurve* GetDerivative() const { return m_pDerivative.get(); }
    void SetDerivative(std::unique_ptr<CObjBSplineCurve> derivative) { m_pDerivative = std::move(derivative); }
    void DeleteDerivative() { m_pDerivative.reset(); }
    CCalcBSplineCurve& GetCalculator() { return m_Calculator; }
    CObjPtCloud& GetSampleCloud() { return *m_pSamples; }

    // True when the data can be evaluated: a control matrix of at least
    // degree + 1 rows and `dimension` columns (dimension >= 1), degree >= 0,
    // and exactly rows + degree + 1 knots.
    bool IsConsistent() const;

    // Drops derivative, knots, control points and samples and sets dimension,
    // degree and span to 0. The sample cloud stays (empty), so the curve can
    // still be drawn, picked and boxed.
    void Clear();
    // Passes a draw call unchanged to the sample cloud.
    void DrawSamples(int pass, int label);

    // ---- virtual operations -------------------------------------------------

    // Polyline pick of the samples (open); -1 for a curve never drawn or boxed.
    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // Mean of the control points (coordinates 0..2); (0, 0, 0) without any.
    void ComputeCenter() override;
    // Control points mapped as points (coordinates 0..2), samples mapped the
    // same way, derivative curves dropped, bounding box recomputed.
    void Transform(const CORVAQTrafo& trafo) override;
    // Adds a copy (data, samples, box) to the document; status text of the
    // source followed by ", copied". -1 without a document.
    int Duplicate() override;
    // Every pass draws the samples as polyline (pass 7 after the box, in the
    // highlight colour); no label.
    void Draw(int pass, int label) override;
    // "Dimension: %d\n" "Degree: %d\n".
    void GetInfo(std::string& text) override;
    // The spline curve record: int32 K, K float32 knots, the control points
    // as a CObjPtCloud record (coordinates 0..2, normals 0) with its closing
    // normals byte, int32 span. Load replaces the curve by the record's data
    // (dimension 3, degree K − N − 1); false (curve unchanged) for a short or
    // corrupt record.
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    // The samples' box (sampled first when needed).
    void ComputeBoundingBox() override;

    int32_t m_nDimension = 0;
    int32_t m_nDegree = 0;

protected:
    // Samples the curve into the cloud when it holds no point.
    void EnsureSamples();

    std::unique_ptr<CMathMatrix> m_pControlPoints;
    std::unique_ptr<CMathVector> m_pKnots;
    std::unique_ptr<CObjPtCloud> m_pSamples;
    int32_t m_nSpan = 0;
    std::unique_ptr<CObjBSplineCurve> m_pDerivative;
    CCalcBSplineCurve m_Calculator;
};
