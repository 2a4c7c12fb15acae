#pragma once
// Height-field quadric patch (kind 13, display mode 6) of the quadric fit: a
// frame (origin, axis), five coefficients of the height function
// h(u, v) = c0·u² + c1·u·v + c2·v² + c3·u + c4·v and the patch size. The
// frame's unit vectors eu, ev, ew are the rows of the rotation that turns the
// axis onto +z; the patch is |u| <= width/2, |v| <= length/2 of the surface
// w = h(u, v). Creators read and write the fields directly.
//
// A quadric does not follow a rigid transform (Transform is the object base's
// and leaves it unchanged): the frame is derived from the axis alone, so a
// turned axis would also turn the patch rectangle about itself, which width,
// length and coefficients cannot express.
//
// Record (52 bytes, little-endian float32): origin x, y, z; axis x, y, z;
// c0..c4; width, length.

#include <string>

#include "objects/CORVAObject.h"

class CCalcFitQuadric;

class CObjQuadric : public CORVAObject {
public:
    explicit CObjQuadric(int id);
    ~CObjQuadric() override;
    // All fields and the cached bounding box.
    CObjQuadric& operator=(const CObjQuadric& other);

    // (w − h(u, v))² of the point's local coordinates: the squared distance
    // along the axis between the point and the surface.
    float GetSquaredDistance(const float* point) const;
    // Squared distance from P to the nearer crossing of the line P + s·D with
    // the whole surface (patch limits not applied), the crossing written to
    // `hit` (may be null); on equal distances the root (−B − √Δ)/(2C). -1
    // (hit untouched) when the line misses. A line whose equation is linear
    // (no quadratic term along it, such as a line along the axis) has the one
    // crossing −K/B; a line that lies in the surface or runs parallel to it
    // without meeting it counts as a miss.
    float IntersectLine(const float* P, const float* D, float* hit) const;
    // Points of the drawing grid along u and v: 50 on the longer side, on the
    // shorter one ⌈shorter·50/longer⌉ but 2 when that is below 3; both 0 for
    // a patch without extent.
    void GetGridSize(int& nu, int& nv) const;

    // Nearer line crossing, then -1 unless it lies in the patch; distance from
    // S, hit point, both indices -1. The tolerance is not used.
    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // The origin (the middle of the patch, which the surface passes through).
    void ComputeCenter() override;
    // Adds a copy to the document with the status text "Copied".
    int Duplicate() override;
    // Pass 1 mode 13 and passes 2 and 7 (after the box, in the highlight
    // colour): border and dashed centre curves; pass 1 mode 6: lit triangles.
    // No label.
    void Draw(int pass, int label) override;
    // "Origin: ", "Axis: " (points), "Width: ", "Length: " (numbers) and
    // "Coefficients: " with c0..c4 as "%8.3f" separated by blanks.
    void GetInfo(std::string& text) override;
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    // Box of a 30 × 30 grid of surface points over the patch.
    void ComputeBoundingBox() override;

    void DrawBorder();
    void DrawCenterLines();
    void DrawShaded();
    // Border and centre curves with the object's point size as line width.
    void DrawWire();
    // The lit triangles mapped to world coordinates by the patch frame
    // instead of the GL matrix, then the axis from origin to origin + axis and
    // a point at its tip.
    void DrawShadedInWorld();

    float m_fOrigin[3] = {0.0f, 0.0f, 0.0f};
    float m_fAxis[3] = {0.0f, 0.0f, 1.0f};
    float m_fCoefficients[5] = {0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    // Width (along u) and length (along v), mm.
    float m_fSize[2] = {0.0f, 0.0f};

private:
    // IntersectLine in the patch frame: squared distance, local hit (u, v, w).
    float IntersectLineLocal(const float* P, const float* D, float* localHit) const;
    // Pushes the model-view matrix and multiplies it by the patch frame.
    void EnterPatchFrame() const;
    // The local point (u, v, h(u, v)) of the grid.
    void GridPoint(const CCalcFitQuadric& calc, int i, int j, int nu, int nv, float* p) const;
};
