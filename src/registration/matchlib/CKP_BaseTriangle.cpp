#include "registration/matchlib/CKP_BaseTriangle.h"

#include <cmath>
#include <utility>

namespace {

// A quarter turn in the plane of two axes (a, b) inside the unit square:
// (a, b) -> (1 - b, a); the normal turns as (a, b) -> (-b, a).
void TurnVertex(float& a, float& b)
{
    const float oldA = a;
    a = 1.0f - b;
    b = oldA;
}

void TurnNormal(float& a, float& b)
{
    const float oldA = a;
    a = -b;
    b = oldA;
}

}   // namespace

float CKP_BaseTriangle::CalcNormal()
{
    const float ax = x2 - x1, ay = y2 - y1, az = z2 - z1;
    const float bx = x3 - x1, by = y3 - y1, bz = z3 - z1;
    // b x a, turned into the unit vector of a x b by dividing by minus its
    // length.
    nx = by * az - bz * ay;
    ny = bz * ax - bx * az;
    nz = bx * ay - by * ax;
    const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
    if (length == 0.0f)
        return 0.0f;
    nx /= -length;
    ny /= -length;
    nz /= -length;
    return -length;
}

void CKP_BaseTriangle::RotateX()
{
    TurnVertex(y1, z1);
    TurnVertex(y2, z2);
    TurnVertex(y3, z3);
    TurnNormal(ny, nz);
}

void CKP_BaseTriangle::RotateY()
{
    TurnVertex(x1, z1);
    TurnVertex(x2, z2);
    TurnVertex(x3, z3);
    TurnNormal(nx, nz);
}

void CKP_BaseTriangle::RotateZ()
{
    TurnVertex(x1, y1);
    TurnVertex(x2, y2);
    TurnVertex(x3, y3);
    TurnNormal(nx, ny);
}

void CKP_BaseTriangle::Invert()
{
    nx = -nx;
    ny = -ny;
    nz = -nz;
    std::swap(x2, x3);
    std::swap(y2, y3);
    std::swap(z2, z3);
}
