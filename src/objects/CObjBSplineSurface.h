#pragma once
// Tensor-product B-spline surface object (kind 10): degrees in u and v, the
// control net as three matrices of x, y and z (row i along u, column j along
// v) and the two knot vectors. Drawn with the GLU NURBS renderer as six
// iso-parameter curves or as a lit filled patch; nothing is cached for
// drawing. Workspaces do not store it, so Load and Save read and write
// nothing.
//
// User-interface thread only; drawing needs a current GL context.

#include <cstdint>
#include <memory>
#include <string>

#include "objects/CCalcBSplineSurface.h"
#include "objects/CORVAObject.h"

class CMathMatrix;
class CMathVector;

class CObjBSplineSurface : public CORVAObject {
public:
    // All integers 0, no data; kind 10, display mode 13.
    explicit CObjBSplineSurface(int id);
    ~CObjBSplineSurface() override;
    CObjBSplineSurface(const CObjBSplineSurface&) = delete;
    CObjBSplineSurface& operator=(const CObjBSplineSurface&) = delete;

    int GetDimension() const { return m_nDimension; }
    void SetDimension(int dimension) { m_nDimension = dimension; }
    int GetDegreeU() const { return m_nDegreeU; }
    void SetDegreeU(int degree);
    int GetDegreeV() const { return m_nDegreeV; }
    void SetDegreeV(int degree);
    // The getters hand out the owned data; the setters take ownership of the
    // new data (null allowed) and drop the derivative surfaces, which were
    // made from the old data.
    CMathVector* GetKnotsU() const { return m_pKnotsU.get(); }
    void SetKnotsU(CMathVector* knots);
    CMathVector* GetKnotsV() const { return m_pKnotsV.get(); }
    void SetKnotsV(CMathVector* knots);
    CMathMatrix* GetControlX() const { return m_pControlX.get(); }
    void SetControlX(CMathMatrix* control);
    CMathMatrix* GetControlY() const { return m_pControlY.get(); }
    void SetControlY(CMathMatrix* control);
    CMathMatrix* GetControlZ() const { return m_pControlZ.get(); }
    void SetControlZ(CMathMatrix* control);
    CObjBSplineSurface* GetDerivativeU() const { return m_pDerivativeU.get(); }
    CObjBSplineSurface* GetDerivativeV() const { return m_pDerivativeV.get(); }
    void SetDerivativeU(std::unique_ptr<CObjBSplineSurface> d) { m_pDerivativeU = std::move(d); }
    void SetDerivativeV(std::unique_ptr<CObjBSplineSurface> d) { m_pDerivativeV = std::move(d); }
    void DeleteDerivatives();
    CCalcBSplineSurface& GetCalculator() { return m_Calculator; }

    // True when the data can be evaluated and drawn: three control matrices
    // of one size (at least 1 × 1), degrees >= 0 with rows >= degree u + 1
    // and columns >= degree v + 1, rows + degree u + 1 knots in u and
    // columns + degree v + 1 knots in v.
    bool IsConsistent() const;

    // Replaces the surface by the fixed bicubic 4 × 6 test patch.
    void FillTestSurface();
    void DrawShaded();
    void DrawIsoCurves();
    // The control net in white: a line strip per row, then per column.
    void DrawControlNet();
    // Text dump of dimension, degrees, knots and control matrices ("%6.3f",
    // C locale, CRLF line ends). Nothing is written when the file cannot be
    // created.
    void WriteToFile(const std::string& path) const;

    // ---- virtual operations -------------------------------------------------

    // Mean of the control points; (0, 0, 0) without a control net.
    void ComputeCenter() override;
    // Control points mapped as points (a B-spline follows its control net),
    // derivatives dropped, box recomputed.
    void Transform(const CORVAQTrafo& trafo) override;
    // Adds a copy of the data and the box to the document, status text of
    // the source followed by ", copied". -1 without a document.
    int Duplicate() override;
    // Pass 1: mode 6 shaded, mode 13 iso curves; pass 2 iso curves; pass 7
    // box, highlight colour, iso curves. Nothing without all three matrices
    // or with inconsistent data. No label.
    void Draw(int pass, int label) override;
    // "Dimension: %d\n" "Degree u: %d\n" "Degree v: %d\n"
    // "Control points: %d x %d\n" (rows x columns).
    void GetInfo(std::string& text) override;
    // Workspaces keep no B-spline surface: nothing is read or written.
    bool Load(CORVAFile& file) override;
    bool Save(CORVAFile& file) override;
    // The box of the control net, which holds the whole surface (convex hull
    // property). Without a control net the stored box stays.
    void ComputeBoundingBox() override;

    int32_t m_nDimension = 0;
    int32_t m_nDegreeU = 0;
    int32_t m_nDegreeV = 0;

protected:
    std::unique_ptr<CMathMatrix> m_pControlX;
    std::unique_ptr<CMathMatrix> m_pControlY;
    std::unique_ptr<CMathMatrix> m_pControlZ;
    std::unique_ptr<CMathVector> m_pKnotsU;
    std::unique_ptr<CMathVector> m_pKnotsV;
    std::unique_ptr<CObjBSplineSurface> m_pDerivativeU;
    std::unique_ptr<CObjBSplineSurface> m_pDerivativeV;
    CCalcBSplineSurface m_Calculator;
};
