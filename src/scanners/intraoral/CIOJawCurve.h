#pragma once
// The jaw curve: a horseshoe polyline in the shape of a dental arch, two
// straight lines of equal length joined by circular arcs of one radius,
// symmetric about a middle axis, built in its own plane z = 0 and then moved
// so that its first point lies on an anchor. It keeps the arc length of every
// point and answers points and right-handed frames at a given arc length.
//
//   CIOJawCurve curve;
//   curve.Create(anchor, 33.0f, 17.0f * kDegree, 18.5f, 0.5f);   // 229 points
//   curve.GetPointAndFrame(t, false, p, x, y, z);
//
// Distances are in millimetres, angles in radians. The jaw curve tool uses it
// as the generator of its preview; the object itself never enters the
// document (load and save read and write nothing).
//
// User-interface thread only.

#include <vector>

#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"

class CORVAPt;

class CIOJawCurve : public CORVAObject {
public:
    // The colour word of every curve point (0x00RRGGBB).
    static constexpr uint32_t PointColour = 0x00D0D0C0u;
    // Arc lengths closer than this to an end count as beyond it (ProjectPoint).
    static constexpr float EndTolerance = 0.001f;

    CIOJawCurve();
    ~CIOJawCurve() override;

    // ---- virtual operations ------------------------------------------------------
    // The curve keeps its points where Create put them.
    void Transform(const CORVAQTrafo& trafo) override;
    void Draw(int pass, int label) override;
    void GetInfo(std::string& text) override;
    // The curve has no record of its own in workspace files: nothing is read
    // or written, and both succeed.
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    // The polyline's box, stored as the object's box too.
    void ComputeBoundingBox() override;

    // ---- operations --------------------------------------------------------------
    // Appends a copy of the point and its arc length (0 for the first point).
    void AddPoint(const CORVAPt& point);
    // Builds the curve from the line length L, the half line angle alpha, the
    // radius R and the point step h (2 (m + q) + 1 points with m = ceil(L / h)
    // and q = ceil((pi/2 - alpha) R / h)), then moves it so that its first
    // frame (reversed tangent) lies on the world axes at the anchor. False,
    // with the curve left as it was, when alpha is not below pi/2 or L, R or
    // h is not above 0, when a value is not finite, and when a line or an arc
    // would get no point or more than a million.
    bool Create(const float anchor[3], float lineLength, float halfAngle, float radius, float step);
    // The point at arc length t (extrapolated along the end segments beyond
    // the ends) and the frame there: z the interpolated point normal, x the
    // tangent (reversed: backwards) crossed with z, y = z x x. False, with
    // the outputs untouched, for a curve of fewer than 2 points.
    bool GetPointAndFrame(float t, bool reversed, float position[3], float xAxis[3], float yAxis[3],
                          float zAxis[3]) const;
    // The distance of the point from the curve, extended beyond both ends
    // along the end segments, and its arc-length parameter t (negative before
    // the start, above the length past the end). -1 for fewer than 2 points.
    float ProjectPoint(const float point[3], float& t);
    // Replaces the points by samples `spacing` apart of a cubic smoothing
    // spline fitted to them, each with the normal interpolated by arc length.
    // False, with nothing changed, for 2 points or fewer or a failing fit.
    bool Resample(float smoothing, float spacing);
    // The turn of the points, taken with z = 0, about the curve's first
    // point in the curve's own plane (the polyline brought back by the
    // inverse of the object's frame) by 30 deg down to -30 deg in 1 deg
    // steps that brings them nearest to the curve (the first on ties).
    // meanSquaredDistance is that sum of squared distances over the point
    // count; R (row by row) and t carry the curve onto the points: the
    // inverse frame, then the opposite turn. False for fewer than 2 points
    // or an empty curve (R identity, t zero, the mean untouched).
    bool FitRotation(const std::vector<CORVAPt>& points, float& meanSquaredDistance, float R[9], float t[3]);
    // Cuts the curve at arc length t; nothing when t is not below the length.
    void TrimAt(float t);
    // A copy of the polyline as a new document object (no source object) in
    // display mode 5 with the name and colour; nothing for an empty curve.
    // The new object, or null.
    CObjPtCloud* AddToDocument(const std::string& name, uint32_t colour);

    // ---- accessors ---------------------------------------------------------------
    CObjPtCloud& GetPolyline() { return m_Polyline; }
    const CObjPtCloud& GetPolyline() const { return m_Polyline; }
    const std::vector<float>& GetArcLengths() const { return m_vArcLengths; }
    // The arc length of the last point; 0 for an empty curve.
    float GetLength() const { return m_vArcLengths.empty() ? 0.0f : m_vArcLengths.back(); }
    // The length of each straight line; -1 before Create.
    float GetLineLength() const { return m_fLineLength; }

private:
    CObjPtCloud m_Polyline;
    std::vector<float> m_vArcLengths;
    float m_fLineLength = -1.0f;
};
