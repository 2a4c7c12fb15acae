#pragma once
// Oriented box primitive (kind 12, display mode 6) of the enclosing-box fit:
// centre, rotation angles α, β, γ about x, y and z (radians) and edge lengths
// along the box's own axes (mm). Orientation R = Rz(γ)·Ry(β)·Rx(α); a point
// (x, y, z) of the box frame lies at centre + R·(x, y, z).
//
// Workspaces keep no box: Load and Save read and write nothing.

#include <string>

#include "objects/CORVAObject.h"

class CObjBox : public CORVAObject {
public:
    // Centre 0, angles 0, lengths 1, 2, 3.
    explicit CObjBox(int id);
    ~CObjBox() override;
    // Centre, angles, lengths and the cached bounding box.
    CObjBox& operator=(const CObjBox& other);

    void SetCenter(float x, float y, float z);
    void SetAngles(float alpha, float beta, float gamma);
    void SetLengths(float l0, float l1, float l2);
    // Corner 0..7 in world coordinates: bit 2 of the index picks +L0/2 (else
    // −L0/2), bit 1 +L1/2, bit 0 +L2/2. Another index leaves x, y, z untouched.
    void GetCorner(int index, float& x, float& y, float& z) const;
    // R row by row (nine floats).
    void GetRotation(float* R) const;

    // Line against the box: distance from S to the nearer of the entry and
    // exit crossings (the line is unbounded), hit point, both indices -1; -1
    // for a miss. The tolerance is not used.
    float Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
               float* pHitPoint) override;
    // The box's centre.
    void ComputeCenter() override;
    // Centre mapped; the orientation composed with the rotation and split
    // into α, β, γ again; the box follows.
    void Transform(const CORVAQTrafo& trafo) override;
    // Adds a copy to the document with the status text "Copied".
    int Duplicate() override;
    // Pass 1: mode 13 edges, mode 6 faces; pass 2 edges; pass 7 box, highlight
    // colour, edges. No label.
    void Draw(int pass, int label) override;
    void GetInfo(std::string& text) override;
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    void ComputeBoundingBox() override;

    void DrawWire();
    void DrawShaded();

    float m_fBoxCenter[3] = {0.0f, 0.0f, 0.0f};
    float m_fAngles[3] = {0.0f, 0.0f, 0.0f};
    float m_fLengths[3] = {1.0f, 2.0f, 3.0f};

private:
    // Pushes the model-view matrix and moves it into the box frame.
    void EnterBoxFrame() const;
};
