/*
 * Keeps a surface as three control matrices, two knot vectors and two degrees, and turns them into
 * GLU NURBS calls, bounds, text and copies. Matrix elements lie column by column, so point (i, j)
 * is data[i + j * rows] in x, y and z alike. The setters here replace one part at a time and drop
 * the derivative surfaces, so the parts may disagree until the last one is set; IsConsistent tells
 * when they fit and gates both NURBS drawing paths. Centre, box and transform use the control
 * matrices alone.
 */
#include "objects/CObjBSplineSurface.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "objects/PrimitiveObjectUtils.h"

using orvena::objects::StrPrintfC;

CObjBSplineSurface::CObjBSplineSurface(int id)
{
    m_nId = id;
    m_nKind = kindBSplineSurface;
    m_nDisplayMode = dispShadedPrimitive;
    // The calculator refers back to this object, so it must be bound to the instance that holds
    // it. Duplicate keeps to this by constructing a new surface and filling it, which gives the
    // copy its own binding.
    m_Calculator.SetSurface(this);
}

CObjBSplineSurface::~CObjBSplineSurface() = default;

// Changes the number only; knots and control matrices are not resized to match. Raising the degree
// on a finished surface makes IsConsistent false, and nothing is drawn, until knots with the new
// count are set.
void CObjBSplineSurface::SetDegreeU(int degree)
{
    m_nDegreeU = degree;
    DeleteDerivatives();
}

void CObjBSplineSurface::SetDegreeV(int degree)
{
    m_nDegreeV = degree;
    DeleteDerivatives();
}

void CObjBSplineSurface::SetKnotsU(CMathVector* knots)
{
    // The old vector is deleted here, so a pointer obtained earlier from GetKnotsU dangles
    // afterwards. The new one must come from plain new and have no other owner.
    m_pKnotsU.reset(knots);
    DeleteDerivatives();
}

void CObjBSplineSurface::SetKnotsV(CMathVector* knots)
{
    m_pKnotsV.reset(knots);
    DeleteDerivatives();
}

void CObjBSplineSurface::SetControlX(CMathMatrix* control)
{
    m_pControlX.reset(control);
    DeleteDerivatives();
}

void CObjBSplineSurface::SetControlY(CMathMatrix* control)
{
    m_pControlY.reset(control);
    DeleteDerivatives();
}

void CObjBSplineSurface::SetControlZ(CMathMatrix* control)
{
    m_pControlZ.reset(control);
    DeleteDerivatives();
}

// Code that writes into the matrices or vectors through the getters bypasses the setters and has
// to call this itself, as Transform does after changing the points in place.
void CObjBSplineSurface::DeleteDerivatives()
{
    m_pDerivativeU.reset();
    m_pDerivativeV.reset();
}

// Checks sizes only; the knot values are not looked at. The null tests come first because the
// later ones dereference the pointers.
bool CObjBSplineSurface::IsConsistent() const
{
    if (!m_pControlX || !m_pControlY || !m_pControlZ || !m_pKnotsU || !m_pKnotsV)
        return false;
    const int rows = m_pControlX->rows;
    const int columns = m_pControlX->columns;
    if (rows < 1 || columns < 1 || !m_pControlX->data)
        return false;
    for (const CMathMatrix* m : {m_pControlY.get(), m_pControlZ.get()})
        if (m->rows != rows || m->columns != columns || !m->data)
            return false;
    if (m_nDegreeU < 0 || m_nDegreeV < 0 || rows < m_nDegreeU + 1 || columns < m_nDegreeV + 1)
        return false;
    // One knot per control point plus the order, in each direction: 4 rows of degree 3 need 4 + 3
    // + 1 = 8 knots, 6 columns of degree 3 need 10. The sum is taken in 64 bits so that large
    // counts cannot overflow int.
    return static_cast<int64_t>(m_pKnotsU->length) == static_cast<int64_t>(rows) + m_nDegreeU + 1 &&
           static_cast<int64_t>(m_pKnotsV->length) == static_cast<int64_t>(columns) + m_nDegreeV + 1;
}

void CObjBSplineSurface::FillTestSurface()
{
    static constexpr double x[4][6] = {
        {-27.793692, -24.486046, -21.154974, -17.748634, -14.310355, -10.849987},
        {-27.620577, -24.346941, -20.986042, -17.094587, -13.709413, -10.595211},
        {-27.458157, -24.167149, -20.599674, -16.726334, -13.316190, -10.148704},
        {-27.313475, -23.933800, -20.517933, -16.389076, -12.968064, -9.821203},
    };
    static constexpr double y[4][6] = {
        {41.328186, 41.316673, 41.305084, 41.293327, 41.281498, 41.269634},
        {38.350395, 38.331306, 38.316311, 38.332836, 38.321041, 38.290604},
        {35.389568, 35.365650, 35.372112, 35.418537, 35.413002, 35.374645},
        {32.443005, 32.428555, 32.420441, 32.544247, 32.548203, 32.497017},
    };
    static constexpr double z[4][6] = {
        {-66.611633, -68.020020, -69.259705, -69.584106, -69.447815, -68.908142},
        {-64.597900, -66.309326, -67.059387, -60.541748, -60.574402, -64.868286},
        {-62.694885, -64.086731, -62.021729, -55.434814, -54.752991, -57.780029},
        {-60.984436, -61.194885, -60.927429, -50.743286, -49.584229, -52.563049},
    };
    m_nDimension = 3;
    m_nDegreeU = 3;
    m_nDegreeV = 3;
    auto* knotsU = new CMathVector(8);
    // Four equal knots at each end (degree + 1) clamp the patch to its border control points. Four
    // rows leave no room for inner knots, so u has a single polynomial span.
    const double u[8] = {0, 0, 0, 0, 1, 1, 1, 1};
    std::copy(u, u + 8, knotsU->data);
    auto* knotsV = new CMathVector(10);
    // Six columns need two inner knots, at 1/3 and 2/3, which split v into three spans.
    const double v[10] = {0, 0, 0, 0, 1.0 / 3.0, 2.0 / 3.0, 1, 1, 1, 1};
    std::copy(v, v + 10, knotsV->data);
    SetKnotsU(knotsU);
    SetKnotsV(knotsV);
    // The tables above are written row by row while the matrix stores columns, hence the explicit
    // index: values[1][2] goes to data[1 + 2 * 4] = data[9]. The result is a raw pointer because
    // SetControlX, SetControlY and SetControlZ take ownership.
    auto fill = [](const double(&values)[4][6]) {
        auto* m = new CMathMatrix(4, 6);
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 6; ++j)
                m->data[i + j * 4] = values[i][j];
        return m;
    };
    SetControlX(fill(x));
    SetControlY(fill(y));
    SetControlZ(fill(z));
}

namespace {

// The GLU NURBS calls used below take GLfloat arrays, so the knots are copied and narrowed for
// each drawing.
std::vector<GLfloat> ToFloats(const CMathVector& v) { return std::vector<GLfloat>(v.data, v.data + v.length); }

// GL evaluators (which the GLU NURBS renderer drives) accept orders up to
// GL_MAX_EVAL_ORDER; a higher order is not drawn.
bool OrderDrawable(int order)
{
    // 8 is the smallest limit GL allows an implementation to have, so it is a valid fallback if
    // the query leaves the variable untouched.
    GLint maxOrder = 8;
    glGetIntegerv(GL_MAX_EVAL_ORDER, &maxOrder);
    return order >= 1 && order <= maxOrder;
}

}   // namespace

void CObjBSplineSurface::DrawIsoCurves()
{
    // Both orders are tested up front, so a surface with one undrawable direction shows no curves
    // at all instead of only half of them.
    if (!IsConsistent() || !OrderDrawable(m_nDegreeU + 1) || !OrderDrawable(m_nDegreeV + 1))
        return;
    glLineWidth(GetPointSize());
    std::vector<GLfloat> knotsU = ToFloats(*m_pKnotsU);
    std::vector<GLfloat> knotsV = ToFloats(*m_pKnotsV);
    // Each curve gets its own short-lived renderer. The polygon holds x, y, z per control point
    // (stride 3), and its point count is not passed: GLU derives it as knot count minus order, so
    // the polygon must have exactly that many points.
    auto drawCurve = [](std::vector<GLfloat>& knots, std::vector<float>& polygon, int order) {
        GLUnurbs* renderer = gluNewNurbsRenderer();
        if (!renderer)
            return;
        gluBeginCurve(renderer);
        gluNurbsCurve(renderer, static_cast<GLint>(knots.size()), knots.data(), 3, polygon.data(), order,
                      GL_MAP1_VERTEX_3);
        gluEndCurve(renderer);
        gluDeleteNurbsRenderer(renderer);
    };
    // These curves run along u, so they pair with the u knots and need one polygon point per row:
    // 8 knots minus order 4 gives 4 points, or 12 floats, for the test patch.
    for (double t : {0.0, 0.5, 1.0}) {
        std::vector<float> polygon = m_Calculator.GetIsoCurveRows(t);
        drawCurve(knotsU, polygon, m_nDegreeU + 1);
    }
    // The other family runs along v with one point per column. Swapping the knot vectors between
    // the two loops would make GLU read the wrong number of points.
    for (double t : {0.0, 0.5, 1.0}) {
        std::vector<float> polygon = m_Calculator.GetIsoCurveColumns(t);
        drawCurve(knotsV, polygon, m_nDegreeV + 1);
    }
    // Line width is global GL state; it goes back to the default so that later drawing is not
    // affected.
    glLineWidth(1.0f);
}

void CObjBSplineSurface::DrawShaded()
{
    if (!IsConsistent() || !OrderDrawable(m_nDegreeU + 1) || !OrderDrawable(m_nDegreeV + 1))
        return;
    std::vector<GLfloat> knotsU = ToFloats(*m_pKnotsU);
    std::vector<GLfloat> knotsV = ToFloats(*m_pKnotsV);
    const int rows = m_pControlX->rows;
    const int columns = m_pControlX->columns;
    // Column by column: point (i, j) at 3·(j·rows + i), so the u stride is 3
    // and the v stride 3·rows.
    std::vector<GLfloat> control(static_cast<size_t>(3) * rows * columns);
    for (int j = 0; j < columns; ++j)
        for (int i = 0; i < rows; ++i) {
            // In a 4 × 6 net, point (1, 2) starts at 3 * (2 * 4 + 1) = 27. The index is widened to
            // size_t before multiplying.
            const size_t k = static_cast<size_t>(3) * (static_cast<size_t>(j) * rows + i);
            control[k] = static_cast<GLfloat>(m_pControlX->data[i + j * rows]);
            control[k + 1] = static_cast<GLfloat>(m_pControlY->data[i + j * rows]);
            control[k + 2] = static_cast<GLfloat>(m_pControlZ->data[i + j * rows]);
        }
    // Lives until the function returns, so it spans the surface calls and is also released on the
    // early return below.
    orvena::objects::ScopedLighting lighting;
    GLUnurbs* renderer = gluNewNurbsRenderer();
    if (!renderer)
        return;
    gluNurbsProperty(renderer, GLU_DISPLAY_MODE, GLU_FILL);
    gluBeginSurface(renderer);
    // The strides must follow the packing above: 3 floats to the next row, 3 * rows to the next
    // column. GLU takes orders, not degrees, hence the + 1.
    gluNurbsSurface(renderer, static_cast<GLint>(knotsU.size()), knotsU.data(), static_cast<GLint>(knotsV.size()),
                    knotsV.data(), 3, 3 * rows, control.data(), m_nDegreeU + 1, m_nDegreeV + 1, GL_MAP2_VERTEX_3);
    gluEndSurface(renderer);
    gluDeleteNurbsRenderer(renderer);
}

// Needs neither knots nor degrees, so it checks the matrices itself instead of asking IsConsistent
// and can show the net of a surface that is still incomplete.
void CObjBSplineSurface::DrawControlNet()
{
    if (!m_pControlX || !m_pControlY || !m_pControlZ)
        return;
    const int rows = m_pControlX->rows;
    const int columns = m_pControlX->columns;
    // The vertex lambda uses one index for three matrices, which stays in range only when their
    // sizes agree.
    for (const CMathMatrix* m : {m_pControlY.get(), m_pControlZ.get()})
        if (m->rows != rows || m->columns != columns)
            return;
    auto vertex = [&](int i, int j) {
        glVertex3d(m_pControlX->data[i + j * rows], m_pControlY->data[i + j * rows], m_pControlZ->data[i + j * rows]);
    };
    glColor3f(1.0f, 1.0f, 1.0f);
    for (int i = 0; i < rows; ++i) {
        glBegin(GL_LINE_STRIP);
        for (int j = 0; j < columns; ++j)
            vertex(i, j);
        glEnd();
    }
    for (int j = 0; j < columns; ++j) {
        glBegin(GL_LINE_STRIP);
        for (int i = 0; i < rows; ++i)
            vertex(i, j);
        glEnd();
    }
}

void CObjBSplineSurface::WriteToFile(const std::string& path) const
{
    // Binary mode keeps the CRLF pairs as written; text mode on Windows would turn each into CR CR
    // LF.
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return;
    std::string text = StrPrintfC("Dim = %d\r\n", m_nDimension);
    text += StrPrintfC("Degree = %d, %d\r\n", m_nDegreeU, m_nDegreeV);
    // A missing vector still gets its title and line end, so the line structure of the file stays
    // the same.
    auto knots = [&](const char* title, const CMathVector* v) {
        text += title;
        if (v)
            for (int k = 0; k < v->length; ++k)
                text += StrPrintfC("  %6.3f", v->data[k]);
        text += "\r\n";
    };
    knots("Knots u:", m_pKnotsU.get());
    knots("Knots v:", m_pKnotsV.get());
    auto matrix = [&](const char* title, const CMathMatrix* m) {
        text += title;
        if (!m)
            return;
        for (int i = 0; i < m->rows; ++i) {
            for (int j = 0; j < m->columns; ++j)
                text += StrPrintfC("  %6.3f", m->data[i + j * m->rows]);
            text += "\r\n";
        }
    };
    matrix("Control Points x:\r\n", m_pControlX.get());
    matrix("Control Points y:\r\n", m_pControlY.get());
    matrix("Control Points z:\r\n", m_pControlZ.get());
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

// ---- virtual operations ---------------------------------------------------------

void CObjBSplineSurface::ComputeCenter()
{
    m_fCenter[0] = m_fCenter[1] = m_fCenter[2] = 0.0f;
    const CMathMatrix* m[3] = {m_pControlX.get(), m_pControlY.get(), m_pControlZ.get()};
    for (int c = 0; c < 3; ++c) {
        // The three coordinates are averaged independently; a missing or empty matrix leaves its
        // coordinate at 0 and avoids a division by zero.
        if (!m[c] || m[c]->rows * m[c]->columns == 0)
            continue;
        const int n = m[c]->rows * m[c]->columns;
        double sum = 0.0;
        for (int k = 0; k < n; ++k)
            sum += m[c]->data[k];
        m_fCenter[c] = static_cast<float>(sum / n);
    }
}

void CObjBSplineSurface::Transform(const CORVAQTrafo& trafo)
{
    CMathMatrix* X = m_pControlX.get();
    CMathMatrix* Y = m_pControlY.get();
    CMathMatrix* Z = m_pControlZ.get();
    // Equal sizes let one running index address the same point in x, y and z. If they differ, no
    // point moves, but the steps after this block still run.
    if (X && Y && Z && X->rows == Y->rows && X->rows == Z->rows && X->columns == Y->columns &&
        X->columns == Z->columns) {
        const double* R = trafo.m_dR;
        const int n = X->rows * X->columns;
        for (int k = 0; k < n; ++k) {
            // The old coordinates are read first because each new one depends on all three. The
            // rotation is stored by columns: a quarter turn about z has R[1] = 1 and R[3] = -1,
            // taking (1, 0, 0) to (0, 1, 0).
            const double px = X->data[k], py = Y->data[k], pz = Z->data[k];
            X->data[k] = R[0] * px + R[3] * py + R[6] * pz + trafo.m_dTx;
            Y->data[k] = R[1] * px + R[4] * py + R[7] * pz + trafo.m_dTy;
            Z->data[k] = R[2] * px + R[5] * py + R[8] * pz + trafo.m_dTz;
        }
    }
    DeleteDerivatives();
    m_bCenterValid = 0;
    ComputeBoundingBox();
}

int CObjBSplineSurface::Duplicate()
{
    if (!m_pDoc)
        return -1;
    // The members are filled directly, not through the setters, since a new surface has no
    // derivatives to drop. The derivative surfaces of the source are not carried over.
    auto* copy = new CObjBSplineSurface(0);
    copy->m_nDimension = m_nDimension;
    copy->m_nDegreeU = m_nDegreeU;
    copy->m_nDegreeV = m_nDegreeV;
    if (m_pControlX)
        copy->m_pControlX = std::make_unique<CMathMatrix>(*m_pControlX);
    if (m_pControlY)
        copy->m_pControlY = std::make_unique<CMathMatrix>(*m_pControlY);
    if (m_pControlZ)
        copy->m_pControlZ = std::make_unique<CMathMatrix>(*m_pControlZ);
    if (m_pKnotsU)
        copy->m_pKnotsU = std::make_unique<CMathVector>(*m_pKnotsU);
    if (m_pKnotsV)
        copy->m_pKnotsV = std::make_unique<CMathVector>(*m_pKnotsV);
    std::copy(m_fBBox, m_fBBox + 6, copy->m_fBBox);
    return orvena::objects::AddDuplicateOfObject(*this, copy, GetStatus() + ", copied");
}

void CObjBSplineSurface::Draw(int pass, int)
{
    // Only the presence of the matrices is tested here; the two drawing functions reject data that
    // does not fit together.
    if (!m_pControlX || !m_pControlY || !m_pControlZ)
        return;
    orvena::objects::DrawPrimitivePass(
        *this, pass, [this] { DrawIsoCurves(); }, [this] { DrawShaded(); });
}

void CObjBSplineSurface::GetInfo(std::string& text)
{
    // The size is read from the x matrix alone and shows as 0 x 0 without one.
    const int rows = m_pControlX ? m_pControlX->rows : 0;
    const int columns = m_pControlX ? m_pControlX->columns : 0;
    text = StrPrintfC("Dimension: %d\n", m_nDimension);
    text += StrPrintfC("Degree u: %d\n", m_nDegreeU);
    text += StrPrintfC("Degree v: %d\n", m_nDegreeV);
    text += StrPrintfC("Control points: %d x %d\n", rows, columns);
}

bool CObjBSplineSurface::Load(CORVAFile&) { return true; }

bool CObjBSplineSurface::Save(CORVAFile&) { return true; }

void CObjBSplineSurface::ComputeBoundingBox()
{
    // The limits are collected locally and stored only after all three coordinates succeed, so a
    // missing matrix cannot leave a half-updated box.
    const CMathMatrix* m[3] = {m_pControlX.get(), m_pControlY.get(), m_pControlZ.get()};
    float box[6];
    for (int c = 0; c < 3; ++c) {
        if (!m[c] || m[c]->rows * m[c]->columns == 0 || !m[c]->data)
            return;
        const int n = m[c]->rows * m[c]->columns;
        const auto [lo, hi] = std::minmax_element(m[c]->data, m[c]->data + n);
        // The box order is minimum then maximum per axis; for the test patch x gives -27.793692
        // and -9.821203.
        box[2 * c] = static_cast<float>(*lo);
        box[2 * c + 1] = static_cast<float>(*hi);
    }
    SetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
}
