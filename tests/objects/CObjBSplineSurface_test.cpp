// B-spline surface object and its calculator.

#include "objects/CObjBSplineSurface.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "PrimitiveTestSupport.h"
#include "core/CMathMatrix.h"
#include "core/CMathVector.h"
#include "core/CORVAQTrafo.h"
#include "objects/CCalcBSplineSurface.h"

namespace {

using orvena::test::DocFixture;

TEST(CObjBSplineSurface, TestPatch)
{
    CObjBSplineSurface s(0);
    EXPECT_EQ(s.GetKind(), 10);
    EXPECT_EQ(s.GetDisplayMode(), 13);
    // A new surface has no control net or knots, so it is not consistent until the test patch is
    // filled in.
    EXPECT_FALSE(s.IsConsistent());
    s.FillTestSurface();
    EXPECT_TRUE(s.IsConsistent());
    EXPECT_EQ(s.GetDimension(), 3);
    EXPECT_EQ(s.GetDegreeU(), 3);
    EXPECT_EQ(s.GetDegreeV(), 3);
    // Each direction needs points + degree + 1 knots: 4 + 3 + 1 = 8 in u and 6 + 3 + 1 = 10 in v.
    EXPECT_EQ(s.GetKnotsU()->length, 8);
    EXPECT_EQ(s.GetKnotsV()->length, 10);
    // Four zeros come first, so index 4 is the first inner knot in v.
    EXPECT_DOUBLE_EQ(s.GetKnotsV()->data[4], 1.0 / 3.0);
    EXPECT_EQ(s.GetControlX()->rows, 4);
    EXPECT_EQ(s.GetControlX()->columns, 6);
    // Row i, column j at data[i + 4·j].
    EXPECT_DOUBLE_EQ(s.GetControlZ()->data[1 + 4 * 3], -60.541748);
    // Index 3 + 4 * 5 = 23 is the last of the 24 values, which pins both the column order and the
    // size.
    EXPECT_DOUBLE_EQ(s.GetControlX()->data[3 + 4 * 5], -9.821203);
    std::string info;
    s.GetInfo(info);
    EXPECT_EQ(info, "Dimension: 3\nDegree u: 3\nDegree v: 3\nControl points: 4 x 6\n");
}

TEST(CObjBSplineSurface, IsoCurvePolygonsRunThroughTheNetAtTheEnds)
{
    CObjBSplineSurface s(0);
    s.FillTestSurface();
    // The calculator refers to the surface and keeps no copy, so it also sees the knots replaced
    // at the end of this test.
    CCalcBSplineSurface& calc = s.GetCalculator();
    const CMathMatrix* X = s.GetControlX();
    const CMathMatrix* Y = s.GetControlY();
    // Along u at v = 0: one point per row, the net's first column.
    std::vector<float> rows0 = calc.GetIsoCurveRows(0.0);
    // The points are packed as x, y, z: four rows times three floats make 12.
    ASSERT_EQ(rows0.size(), 12u);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(rows0[static_cast<size_t>(3 * i)], static_cast<float>(X->data[i]));
    // The end v = 1 must give the last column, index 5, because the knots are clamped. The offset
    // 3 * i + 1 picks the y values this time.
    std::vector<float> rows1 = calc.GetIsoCurveRows(1.0);
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(rows1[static_cast<size_t>(3 * i + 1)], static_cast<float>(Y->data[i + 4 * 5]));
    // Along v at u = 0: one point per column, the net's first row.
    std::vector<float> cols0 = calc.GetIsoCurveColumns(0.0);
    ASSERT_EQ(cols0.size(), 18u);
    for (int j = 0; j < 6; ++j)
        EXPECT_FLOAT_EQ(cols0[static_cast<size_t>(3 * j)], static_cast<float>(X->data[4 * j]));
    // In the middle: the cubic Bézier value of each column in u.
    std::vector<float> colsHalf = calc.GetIsoCurveColumns(0.5);
    for (int j = 0; j < 6; ++j) {
        // Columns are contiguous, so this points at the four values of column j. In u there is
        // only one span, which gives the weights 1, 3, 3, 1 over 8.
        const double* x = X->data + 4 * j;
        EXPECT_NEAR(colsHalf[static_cast<size_t>(3 * j)], (x[0] + 3 * x[1] + 3 * x[2] + x[3]) / 8, 1e-4) << j;
    }
    // Inconsistent data gives nothing to draw.
    s.SetKnotsV(new CMathVector(9));
    // Nine knots do not fit six columns of degree 3, which need ten, so the polygon comes back
    // empty.
    EXPECT_TRUE(calc.GetIsoCurveRows(0.5).empty());
}

TEST(CObjBSplineSurface, DerivativeSurfaces)
{
    CObjBSplineSurface s(0);
    s.FillTestSurface();
    // Depth 1 builds one derivative in u and one in v, without derivatives of their own.
    s.GetCalculator().BuildDerivativeSurfaces(1);
    CObjBSplineSurface* du = s.GetDerivativeU();
    CObjBSplineSurface* dv = s.GetDerivativeV();
    ASSERT_NE(du, nullptr);
    ASSERT_NE(dv, nullptr);
    EXPECT_EQ(du->GetId(), 0);
    EXPECT_EQ(du->GetDegreeU(), 2);
    EXPECT_EQ(du->GetDegreeV(), 3);
    // Differentiating in u shrinks only that direction: rows go from 4 to 3 and knots from 8 to 6,
    // while v keeps its 6 columns and 10 knots. The v derivative does the reverse.
    EXPECT_EQ(du->GetControlX()->rows, 3);
    EXPECT_EQ(du->GetControlX()->columns, 6);
    EXPECT_EQ(du->GetKnotsU()->length, 6);
    EXPECT_EQ(du->GetKnotsV()->length, 10);
    EXPECT_TRUE(du->IsConsistent());
    EXPECT_EQ(dv->GetControlX()->columns, 5);
    EXPECT_EQ(dv->GetKnotsV()->length, 8);
    EXPECT_TRUE(dv->IsConsistent());
    // The row count is the stride, so indices differ between the nets: element (1, 2) is at 1 + 4
    // * 2 = 9 in the surface but at 1 + 3 * 2 = 7 in its u derivative.
    const CMathMatrix* Z = s.GetControlZ();
    // Q(i, j) = 3·(P(i+1, j) − P(i, j)) / (tu[i+4] − tu[i+1]), here / 1.
    EXPECT_NEAR(du->GetControlZ()->data[1 + 3 * 2], 3 * (Z->data[2 + 4 * 2] - Z->data[1 + 4 * 2]), 1e-12);
    // In v the knot differences are 1/3, 2/3, 1, 2/3, 1/3.
    EXPECT_NEAR(dv->GetControlZ()->data[0], 3 * (Z->data[4] - Z->data[0]) / (1.0 / 3.0), 1e-9);
    EXPECT_EQ(du->GetDerivativeU(), nullptr);

    // A deeper request extends the existing tree and does not rebuild its first level, so du stays
    // valid.
    s.GetCalculator().BuildDerivativeSurfaces(2);
    EXPECT_EQ(s.GetDerivativeU(), du);   // existing links are kept
    ASSERT_NE(du->GetDerivativeU(), nullptr);
    EXPECT_EQ(du->GetDerivativeU()->GetDegreeU(), 1);

    // New data makes the old derivatives wrong: the setters drop them.
    s.SetControlX(new CMathMatrix(*s.GetControlX()));
    // The new matrix holds equal values, yet both links are dropped: being set is enough. From
    // here on du and dv must not be used.
    EXPECT_EQ(s.GetDerivativeU(), nullptr);
    EXPECT_EQ(s.GetDerivativeV(), nullptr);
}

TEST(CObjBSplineSurface, BoxCentreAndTransformFollowTheControlNet)
{
    CObjBSplineSurface s(0);
    s.ComputeBoundingBox();   // no net: the stored box stays
    float b[6];
    s.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_EQ(b[0], -1.0f);
    s.FillTestSurface();
    // Filling the net is followed by an explicit box computation. The box runs over the control
    // points, so its largest x, -9.821203, is the last value of the x net.
    s.ComputeBoundingBox();
    s.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_FLOAT_EQ(b[0], -27.793692f);
    EXPECT_FLOAT_EQ(b[1], -9.821203f);
    EXPECT_FLOAT_EQ(b[5], -49.584229f);
    CORVAQTrafo t;
    t.m_dTz = 100;
    // Only z moves, by 100. The box must follow without being computed again: its upper z becomes
    // about 50.416.
    s.Transform(t);
    s.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
    EXPECT_FLOAT_EQ(b[5], 100.0f - 49.584229f);
    float c[3];
    s.GetCenter(c);
    // Before the move no control point lay above z = -49.58, so a centre above 30 shows that the
    // translation reached it.
    EXPECT_GT(c[2], 30.0f);
}

TEST(CObjBSplineSurface, WriteToFileDumpsTheData)
{
    CObjBSplineSurface s(0);
    s.FillTestSurface();
    // The process id in the name keeps test runs at the same time from overwriting each other's
    // file.
    const std::filesystem::path path = std::filesystem::temp_directory_path() /
                                       ("orvena_bspline_surface_dump_" + std::to_string(::getpid()) + ".txt");
    s.WriteToFile(path.string());
    // Binary mode keeps the carriage returns, so the line ends can be compared exactly.
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string dump = text.str();
    // Searching backwards from position 0 can only match at the very start, so this tests a
    // prefix.
    EXPECT_EQ(dump.rfind("Dim = 3\r\nDegree = 3, 3\r\nKnots u:   0.000   0.000", 0), 0u);
    EXPECT_NE(dump.find("Knots v:   0.000   0.000   0.000   0.000   0.333   0.667"), std::string::npos);
    EXPECT_NE(dump.find("Control Points x:\r\n  -27.794  -24.486"), std::string::npos);
    EXPECT_NE(dump.find("Control Points z:\r\n"), std::string::npos);
    // The stream is closed first because some platforms refuse to delete an open file.
    in.close();
    std::filesystem::remove(path);
    // An unwritable path writes nothing and does not fail loudly.
    s.WriteToFile("/nonexistent-folder/dump.txt");
}

class BSplineSurfaceDoc : public DocFixture {};

TEST_F(BSplineSurfaceDoc, DuplicateCopiesTheNet)
{
    // The document takes over the new surface, so the test does not delete it.
    auto* s = Add(new CObjBSplineSurface(0));
    s->FillTestSurface();
    s->SetStatus("Test surface");
    ASSERT_EQ(s->Duplicate(), 0);
    auto* copy = dynamic_cast<CObjBSplineSurface*>(Last());
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, s);
    EXPECT_TRUE(copy->IsConsistent());
    // Separate matrices are required, since each surface replaces its own net through the setters.
    EXPECT_NE(copy->GetControlX(), s->GetControlX());
    EXPECT_EQ(copy->GetStatus(), "Test surface, copied");
}

}   // namespace
