#pragma once
// Template triangle of the marching-cube case table: a normal and three
// vertices in unit-cube coordinates (0 to 1 on each axis; nothing is set at
// construction), with the quarter turns and the inversion that map one case
// onto another.

class CKP_BaseTriangle {
public:
    CKP_BaseTriangle() {}
    virtual ~CKP_BaseTriangle() {}

    void SetNormal(float x, float y, float z)
    {
        nx = x;
        ny = y;
        nz = z;
    }
    void SetVertex1(float x, float y, float z) { Set(v1, x, y, z); }
    void SetVertex2(float x, float y, float z) { Set(v2, x, y, z); }
    void SetVertex3(float x, float y, float z) { Set(v3, x, y, z); }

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

    float nx, ny, nz;
    float v1[3];
    float v2[3];
    float v3[3];

private:
    static void Set(float* v, float x, float y, float z)
    {
        v[0] = x;
        v[1] = y;
        v[2] = z;
    }
};
