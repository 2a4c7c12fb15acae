#pragma once
// The squared distance from a point to a triangle by the region method of
// Eberly: the quadratic Q(s, t) = a·s² + 2b·s·t + c·t² + 2d·s + 2e·t + f is
// minimised over s, t >= 0, s + t <= 1. The terms of the triangle alone (a,
// b, c and the determinant) are found once, so that many points can be
// measured against one triangle; every point gets the same bits as from
// CORVAMathCore::SquaredDistancePointTriangle, which is built on these.

#include <cmath>

#include "core/Vec3.h"

namespace orvena::core {

// Where the closest point lies (CORVAMathCore's location codes).
constexpr int TriangleInside = 0;
constexpr int TriangleEdgeAB = 1;
constexpr int TriangleEdgeBC = 2;
constexpr int TriangleEdgeCA = 3;
constexpr int TriangleCornerA = 4;
constexpr int TriangleCornerB = 5;
constexpr int TriangleCornerC = 6;

// Triangle A, B, C: A, the edges B - A and C - A, their dot products and
// |a c - b²|.
struct PreparedTriangle {
    float A[3];
    float e0[3], e1[3];
    float a, b, c, det;
};

inline void PrepareTriangle(const float* A, const float* B, const float* C, PreparedTriangle& tri)
{
    tri.A[0] = A[0];
    tri.A[1] = A[1];
    tri.A[2] = A[2];
    Sub3(B, A, tri.e0);
    Sub3(C, A, tri.e1);
    tri.a = Dot3(tri.e0, tri.e0);
    tri.b = Dot3(tri.e0, tri.e1);
    tri.c = Dot3(tri.e1, tri.e1);
    tri.det = std::fabs(tri.a * tri.c - tri.b * tri.b);
}

// Squared distance from P to the triangle; the closest point is
// A + s·(B - A) + t·(C - A), with its location code.
inline float SquaredDistanceToTriangle(const float* P, const PreparedTriangle& tri, float* sOut, float* tOut,
                                       int* location)
{
    float D[3];
    Sub3(tri.A, P, D);
    const float a = tri.a;
    const float b = tri.b;
    const float c = tri.c;
    const float d = Dot3(tri.e0, D);
    const float e = Dot3(tri.e1, D);
    const float f = Dot3(D, D);
    const float det = tri.det;
    float s = b * e - c * d;
    float t = b * d - a * e;
    float sqr = 0.0f;
    int code = TriangleInside;
    bool nearestCorner = false;

    // Ends on A (0, 0), B (1, 0) or C (0, 1).
    auto atA = [&] {
        s = 0.0f;
        t = 0.0f;
        sqr = f;
        code = TriangleCornerA;
    };
    auto atB = [&] {
        s = 1.0f;
        t = 0.0f;
        sqr = a + 2.0f * d + f;
        code = TriangleCornerB;
    };
    auto atC = [&] {
        s = 0.0f;
        t = 1.0f;
        sqr = c + 2.0f * e + f;
        code = TriangleCornerC;
    };
    // Minimum of Q on edge AB (t = 0), given d < 0.
    auto edgeAB = [&] {
        if (-d >= a) {
            atB();
        } else if (a == 0.0f) {
            nearestCorner = true;
        } else {
            s = -d / a;
            t = 0.0f;
            sqr = d * s + f;
            code = TriangleEdgeAB;
        }
    };
    // Minimum of Q on edge CA (s = 0), given e < 0.
    auto edgeCA = [&] {
        if (-e >= c) {
            atC();
        } else if (c == 0.0f) {
            nearestCorner = true;
        } else {
            s = 0.0f;
            t = -e / c;
            sqr = e * t + f;
            code = TriangleEdgeCA;
        }
    };
    // Minimum of Q on edge BC (s + t = 1) for the numerator c + e - b - d > 0.
    auto edgeBC = [&](float numer) {
        const float denom = a - 2.0f * b + c;
        if (numer >= denom) {
            atB();
        } else if (denom == 0.0f) {
            nearestCorner = true;
        } else {
            s = numer / denom;
            t = 1.0f - s;
            sqr = s * (a * s + b * t + 2.0f * d) + t * (b * s + c * t + 2.0f * e) + f;
            code = TriangleEdgeBC;
        }
    };

    if (s + t <= det) {
        if (s < 0.0f) {
            if (t < 0.0f) {
                // Region of corner A.
                if (d < 0.0f)
                    edgeAB();
                else if (e < 0.0f)
                    edgeCA();
                else
                    atA();
            } else {
                // Region of edge CA.
                if (e >= 0.0f)
                    atA();
                else
                    edgeCA();
            }
        } else if (t < 0.0f) {
            // Region of edge AB.
            if (d >= 0.0f)
                atA();
            else
                edgeAB();
        } else if (det == 0.0f) {
            nearestCorner = true;
        } else {
            s /= det;
            t /= det;
            sqr = s * (a * s + b * t + 2.0f * d) + t * (b * s + c * t + 2.0f * e) + f;
            code = TriangleInside;
        }
    } else {
        if (s < 0.0f) {
            // Beyond corner C, towards BC.
            const float tmp0 = b + d, tmp1 = c + e;
            if (tmp1 > tmp0)
                edgeBC(tmp1 - tmp0);
            else if (tmp1 <= 0.0f)
                atC();
            else if (e >= 0.0f)
                atA();
            else
                edgeCA();
        } else if (t < 0.0f) {
            // Beyond corner B, towards BC.
            const float tmp0 = b + e, tmp1 = a + d;
            if (tmp1 > tmp0) {
                const float numer = tmp1 - tmp0, denom = a - 2.0f * b + c;
                if (numer >= denom) {
                    atC();
                } else if (denom == 0.0f) {
                    nearestCorner = true;
                } else {
                    t = numer / denom;
                    s = 1.0f - t;
                    sqr = s * (a * s + b * t + 2.0f * d) + t * (b * s + c * t + 2.0f * e) + f;
                    code = TriangleEdgeBC;
                }
            } else if (tmp1 <= 0.0f) {
                atB();
            } else if (d >= 0.0f) {
                atA();
            } else {
                edgeAB();
            }
        } else {
            // Region of edge BC.
            const float numer = c + e - b - d;
            if (numer <= 0.0f)
                atC();
            else
                edgeBC(numer);
        }
    }

    if (nearestCorner) {
        // A step would divide by zero: the triangle is degenerate. Take the
        // nearest corner, ties to A, then B.
        const float dA = f, dB = a + 2.0f * d + f, dC = c + 2.0f * e + f;
        if (dA <= dB && dA <= dC)
            atA();
        else if (dB <= dC)
            atB();
        else
            atC();
    }
    *sOut = s;
    *tOut = t;
    *location = code;
    return std::fabs(sqr);
}

}   // namespace orvena::core
