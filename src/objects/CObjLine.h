#pragma once
// Straight line segment object (kind 5, display mode 5) from a start to an end
// point (mm). Drawn as a two-point polyline through an owned indexed cloud
// that is filled once, at the first drawing or bounding box: setting new
// points later leaves the drawn segment and the box where they were.
//
// Record (24 bytes, little-endian float32): start x, y, z; end x, y, z.

#include <memory>
#include <string>

#include "objects/CORVAObject.h"

class CObjPointCloud;
class CObjPtCloud;

class CObjLine : public CORVAObject {
public:
    // Both points (0, 0, 0); an empty drawing cloud.
    explicit CObjLine(int id);
    ~CObjLine() override;
    // The bounding box and both points; the drawing cloud stays.
    CObjLine& operator=(const CObjLine& other);

    void GetStartPoint(float& x, float& y, float& z) const;
    void GetEndPoint(float& x, float& y, float& z) const;
    void SetStartPoint(float x, float y, float z);
    void SetEndPoint(float x, float y, float z);
    // d = end − start; returns |d|. The outputs are d/|d| when |d| > 1e-7,
    // else d itself.
    float GetDirection(float& dx, float& dy, float& dz) const;
    // Clears the target and appends `count` points evenly from start to end
    // (the start alone for count 1, nothing for count <= 0), then lets the
    // target compute its bounding box.
    void SampleToCloud(int count, CObjPtCloud& target) const;
    CObjPointCloud& GetDrawingCloud() { return *m_pCloud; }

    // Crossing of the segment with the cylinder of radius √tolerance2 around
    // the ray: the crossing nearer the ray origin (the second on a tie),
    // distance from the ray origin, hit point, both indices -1; -1 for no
    // crossing (a segment wholly inside the cylinder, a tangent or a
    // degenerate segment included).
    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // The midpoint of start and end.
    void ComputeCenter() override;
    // Both points mapped; the drawing cloud is refilled; the box follows.
    void Transform(const CORVAQTrafo& trafo) override;
    // Adds a copy (points and box, its own empty drawing cloud) with the
    // status text of the source followed by ", copied". -1 without a document.
    int Duplicate() override;
    // Every pass draws the polyline (pass 7 in the highlight colour); label 1
    // adds the display name at the midpoint.
    void Draw(int pass, int label) override;
    void GetInfo(std::string& text) override;
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    void ComputeBoundingBox() override;

    float m_fStart[3] = {0.0f, 0.0f, 0.0f};
    float m_fEnd[3] = {0.0f, 0.0f, 0.0f};

protected:
    // Fills the drawing cloud with start and end when it is empty.
    void FillDrawingCloud();

    std::unique_ptr<CObjPointCloud> m_pCloud;
};
