#pragma once
// Template triangle of the marching-cube case table: a normal and three
// vertices in unit-cube coordinates (0 to 1 on each axis; all zero after
// construction), with the quarter turns and the inversion that map one case
// onto another.

class CKP_BaseTriangle {
public:
    CKP_BaseTriangle() = default;
    virtual ~CKP_BaseTriangle() {}

    void SetNormal(float x, float y, float z)
    {
        nx = x;
        ny = y;
        nz = z;
    }
    void SetVertex1(float x, float y, float z)
    {
        x1 = x;
        y1 = y;
        z1 = z;
    }
    void SetVertex2(float x, float y, float z)
    {
        x2 = x;
        y2 = y;
        z2 = z;
    }
    void SetVertex3(float x, float y, float z)
    {
        x3 = x;
        y3 = y;
        z3 = z;
    }

    // normal := unit vector of (v2 - v1) x (v3 - v1); returns minus the
    // length of that cross product (twice the area), or 0 with the zero
    // normal kept for a degenerate triangle.
    float CalcNormal();
    // Quarter turns inside the unit cube, vertices and normal alike:
    // X: (x, y, z) -> (x, 1 - z, y); Y: -> (1 - z, y, x); Z: -> (1 - y, x, z).
    void RotateX();
    void RotateY();
    void RotateZ();
    // Negates the normal and swaps vertex 2 with vertex 3.
    void Invert();

    float nx = 0.0f, ny = 0.0f, nz = 0.0f;
    float x1 = 0.0f, y1 = 0.0f, z1 = 0.0f;
    float x2 = 0.0f, y2 = 0.0f, z2 = 0.0f;
    float x3 = 0.0f, y3 = 0.0f, z3 = 0.0f;
};
