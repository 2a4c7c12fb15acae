#pragma once
// The rigid transforms of the intraoral and jaw-alignment commands, in one
// form: a rotation row by row and a translation, p -> R·p + t, normals
// n -> R·n. Everything else meets it through the conversions below:
// - the matchers' 12 floats (CORVAFixPtMatching, CORVAMultiMatching): the
//   rotation column by column, element (row, col) at col·3 + row, then t;
// - the registration's 12 floats (CORVARegiMatching): the same block, which
//   read row by row is the transpose of the rotation;
// - frames (a document object's stored pose, CORVAMathCore's transforms):
//   already this form;
// - CORVAQTrafo: the object transform of the document (double precision).
//
// Composition reads as it is written: B.After(A) applies A first, then B.
// A plain value; any thread.

#include "core/CORVAPt.h"

class CObjPtCloud;
class CObjTriMesh;
class CORVAQTrafo;

class CORVAScanTransform {
public:
    // Identity.
    CORVAScanTransform();
    // From a rotation row by row and a translation.
    CORVAScanTransform(const float* rotation, const float* translation);

    // A turn of angleDeg about the unit axis through the origin, then the
    // translation.
    static CORVAScanTransform FromAxisAngle(const float* axis, float angleDeg, const float* translation);
    static CORVAScanTransform FromMatcher(const float* twelve);
    static CORVAScanTransform FromRegistration(const float* twelve);
    static CORVAScanTransform FromTrafo(const CORVAQTrafo& trafo);
    void ToMatcher(float* twelve) const;
    void ToFrame(float* rotation, float* translation) const;
    CORVAQTrafo ToTrafo() const;

    // This after `first`: p -> R·(R1·p + t1) + t.
    CORVAScanTransform After(const CORVAScanTransform& first) const;
    // Rᵀ, -Rᵀ·t (a rigid transform's inverse).
    CORVAScanTransform Inverse() const;

    // out may be p.
    void ApplyToPoint(const float* p, float* out) const;
    void ApplyToNormal(const float* n, float* out) const;
    // Position and normal.
    void Apply(CORVAPt& point) const;
    // Positions and normals; the bounding box recomputed, the search grids
    // dropped (the average point distance stays: a rigid motion keeps it).
    void Apply(CObjPtCloud& cloud) const;
    // Vertices, vertex, triangle and crease normals, the bounding box and the
    // mesh's pose caches, as the mesh's own transform moves them.
    void Apply(CObjTriMesh& mesh) const;

    // The rotation angle in degrees of this transform's rotation.
    float RotationAngleDeg() const;
    float TranslationLength() const;

    float R[9];
    float t[3];
};
