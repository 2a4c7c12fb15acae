/*
 * Loads a ready-made crown mesh, places it on a target object and lets it be scaled, turned and
 * shifted afterwards. Loading fills the shared frame, the centre m_LibCenter and the axes
 * m_LibAxis1 to m_LibAxis3, which the later edits read, so it has to succeed first. Turning and
 * moving build one transform from the drag and pass it to TransformLibraryCrown, which changes
 * mesh and frame together; scaling works inside the frame and leaves it as it is.
 */
#include <cmath>
#include <numbers>

#include "core/CORVAApp.h"
#include "document/CCastIO.h"
#include "objects/document/CORVAView.h"
#include "restorations/cast/CCastLibToothPlacement.h"
#include "restorations/telescopic/CCastTelCrown.h"

namespace cp = cast_placement;

namespace {

constexpr double Pi = std::numbers::pi;

bool Finite3(const float v[3]) { return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]); }

// v = M v for the transform's rotation, in double precision.
void RotateInDouble(const CORVAQTrafo& trafo, float v[3], bool translate)
{
    const double x = v[0], y = v[1], z = v[2];
    const double* R = trafo.m_dR;
    const double t[3] = {trafo.m_dTx, trafo.m_dTy, trafo.m_dTz};
    // The matrix is stored column by column, so row r is R[r], R[r + 3], R[r + 6].
    for (int r = 0; r < 3; ++r)
        v[r] = static_cast<float>(R[r] * x + R[r + 3] * y + R[r + 6] * z + (translate ? t[r] : 0.0));
}

// The folded angle: one above pi/2 counts as pi minus it.
double Folded(double angle) { return angle > Pi / 2.0 ? Pi - angle : angle; }

}   // namespace

const float* CCastTelCrown::LibAxisOfMode(int axisMode) const
{
    switch (axisMode) {
    case LibAxisMode2:
        return m_LibAxis2;
    case LibAxisMode1:
        return m_LibAxis1;
    case LibAxisMode3:
        return m_LibAxis3;
    default:
        return nullptr;
    }
}

// Returns 0, or -1 with the crown emptied and the old frame left as it was.
int CCastTelCrown::LoadLibraryCrown(const std::string& entryName, int angleDegrees, CORVAObject& target,
                                    CObjTriMesh& crown)
{
    crown.ClearAndFree();
    CCastIO io;
    io.m_pApp = m_pApp;
    // A package entry without triangles is no crown to place.
    if (io.LoadBuiltInGeometry(entryName, crown) != CCastIO::Ok || crown.GetNumTriangles() == 0) {
        crown.ClearAndFree();
        return -1;
    }
    // It is no range image.
    crown.m_nScanGridSize = 0;
    float from[3], to[3];
    cp::TakeCentre(crown, from);
    target.GetCenter(to);
    if (!Finite3(from) || !Finite3(to)) {
        crown.ClearAndFree();
        return -1;
    }
    const double a = angleDegrees * Pi / 180.0;
    const float y[3] = {0.0f, 1.0f, 0.0f}, z[3] = {0.0f, 0.0f, 1.0f};
    // Zero degrees keeps the crown's y direction, (0, 1, 0); 90 degrees sends it to (1, 0, 0), a
    // clockwise turn seen from +z. Pairing z with itself keeps the crown upright.
    const float d[3] = {static_cast<float>(std::sin(a)), static_cast<float>(std::cos(a)), 0.0f};
    float R[9], t[3];
    m_pMathCore->ComputeTransformBetweenAxisPairs(from, to, y, d, z, z, R, t);
    CORVAQTrafo place;
    cp::SetFromRowMajor(place, R, t);
    crown.Transform(place);
    crown.ComputeBoundingBox();
    crown.DeleteMeshGrid();
    cp::TakeCentre(crown, m_LibCenter);
    float* axes[3] = {m_LibAxis1, m_LibAxis2, m_LibAxis3};
    // The columns of the rotation are the images of x, y and z, hence the placed crown's own axes.
    // After a 90 degree placement m_LibAxis1 is (0, -1, 0) and m_LibAxis2 is (1, 0, 0).
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 3; ++r)
            axes[c][r] = static_cast<float>(place.m_dR[r + 3 * c]);
    return 0;
}

void CCastTelCrown::ScaleLibraryCrown(CObjTriMesh& crown, float factor, int axisMode)
{
    if (axisMode < LibAxisMode2 || axisMode > LibAxisFree)
        return;
    const float origin[3] = {0.0f, 0.0f, 0.0f};
    const float x[3] = {1.0f, 0.0f, 0.0f}, y[3] = {0.0f, 1.0f, 0.0f}, z[3] = {0.0f, 0.0f, 1.0f};
    CORVAQTrafo toStandard;
    // In this frame the centre is the origin and the crown's axes are x, y and z, so stretching
    // along one crown axis means scaling one coordinate, and the centre stays put.
    cp::FrameTransform(*m_pMathCore, m_LibCenter, origin, m_LibAxis1, x, m_LibAxis2, y, m_LibAxis3, z, toStandard);
    crown.Transform(toStandard);
    const bool all = axisMode == LibAxisFree;
    const float s[3] = {all || axisMode == LibAxisMode1 ? factor : 1.0f,
                        all || axisMode == LibAxisMode2 ? factor : 1.0f,
                        all || axisMode == LibAxisMode3 ? factor : 1.0f};
    for (CORVAPt& p : crown.m_vPoints) {
        p.x *= s[0];
        p.y *= s[1];
        p.z *= s[2];
    }
    crown.TransformInverse(toStandard);
    crown.ComputeBoundingBox();
    crown.DeleteMeshGrid();
    crown.m_bCenterValid = 0;
    // The reduced drawing copy kept its old size.
    crown.SetReducedMesh(nullptr);
}

void CCastTelCrown::RotateLibraryCrown(CObjTriMesh& crown, int x, int xStart, int y, int yStart, int axisMode)
{
    const int dx = x - xStart, dy = y - yStart;
    CORVAQTrafo turn;
    if (const float* axis = LibAxisOfMode(axisMode)) {
        ComputeDragRotation(dx, dy, xStart, yStart, axis, turn);
    } else if (axisMode == LibAxisFree) {
        int w = 0, h = 0;
        float across[3];
        if ((dx == 0 && dy == 0) || !cp::ClientSize(m_pView, w, h) ||
            !cp::ScreenAxisAcross(m_pView, *m_pMathCore, dx, dy, across))
            return;
        const double length = std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy);
        // Dragging across the shorter window side makes a full turn before the factor: 150 pixels
        // in an 800 by 600 window give 2 * 150 * pi / 600, a quarter turn.
        const double angle = 2.0 * length * Pi / std::min(w, h) * cp::AlignFactor(m_pApp);
        turn.SetRotationAboutAxis(m_LibCenter[0], m_LibCenter[1], m_LibCenter[2], across[0], across[1], across[2],
                                  angle);
    } else {
        return;
    }
    TransformLibraryCrown(crown, turn, false);
}

void CCastTelCrown::MoveLibraryCrown(CObjTriMesh& crown, const float start[3], const float current[3], int axisMode)
{
    double shift[3];
    if (const float* axis = LibAxisOfMode(axisMode)) {
        float t = 0.0f, foot[3];
        // Only the part of the drag along the axis counts: t measures it in units of the axis
        // vector, and the sideways part is dropped.
        m_pMathCore->ProjectPointOnLine(current, start, axis, &t, foot);
        for (int k = 0; k < 3; ++k)
            shift[k] = static_cast<double>(t) * axis[k];
    } else if (axisMode == LibAxisFree) {
        for (int k = 0; k < 3; ++k)
            shift[k] = static_cast<double>(current[k]) - start[k];
    } else {
        return;
    }
    const double f = cp::AlignFactor(m_pApp);
    CORVAQTrafo move;
    move.SetFromMatrix(1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0, shift[0] * f, shift[1] * f, shift[2] * f);
    TransformLibraryCrown(crown, move, true);
}

void CCastTelCrown::ComputeDragRotation(int dx, int dy, int x0, int y0, const float axis[3], CORVAQTrafo& trafo) const
{
    trafo = CORVAQTrafo();
    int w = 0, h = 0;
    const double n = std::sqrt(static_cast<double>(axis[0]) * axis[0] + static_cast<double>(axis[1]) * axis[1] +
                               static_cast<double>(axis[2]) * axis[2]);
    if (!cp::ClientSize(m_pView, w, h) || !(n > 0.0) || !std::isfinite(n))
        return;
    const COpenGLFunc& gl = m_pView->GetOpenGL();
    int cx = 0, cy = 0;
    if (!gl.WorldToClient(m_LibCenter[0], m_LibCenter[1], m_LibCenter[2], cx, cy))
        return;
    float right[3], up[3], eye[3];
    gl.GetRightVector(right);
    gl.GetUpVector(up);
    m_pView->GetViewDirection(eye);
    const double a[3] = {axis[0] / n, axis[1] / n, axis[2] / n};
    const double R[3] = {right[0], right[1], right[2]}, U[3] = {up[0], up[1], up[2]}, V[3] = {eye[0], eye[1], eye[2]};
    // Half a turn for the full window width or height, which the doubling below makes a whole one:
    // with w = 1000, dx = 250 ends as a quarter turn before the factor.
    const double g = -dx * Pi / w, f = dy * Pi / h;
    const double e = m_pMathCore->AngleBetweenVectorsDouble(V, a);
    double angle = 0.0;
    if (e > Pi / 4.0 && e < 3.0 * Pi / 4.0) {
        // The axis lies more in the screen plane than along the line of sight.
        const double o = m_pMathCore->AngleBetweenVectorsDouble(R, a);
        const double u = m_pMathCore->AngleBetweenVectorsDouble(U, a);
        // An axis nearer the horizontal turns with the vertical drag, any other with the
        // horizontal drag. An axis at 170 degrees to the right vector folds to 10, and as it
        // points left the sign flips.
        if (Folded(o) < Folded(u))
            angle = o > Pi / 2.0 ? -f : f;
        else
            angle = u > Pi / 2.0 ? g : -g;
    } else {
        // Seen end on, the crown turns like a wheel: the larger drag component counts, and its
        // sense depends on which side of the projected centre the drag began.
        if (std::abs(f) > std::abs(g))
            angle = cx < x0 ? -f : f;
        else
            angle = cy < y0 ? -g : g;
        if (a[0] * V[0] + a[1] * V[1] + a[2] * V[2] < 0.0)
            angle = -angle;
    }
    angle *= 2.0 * cp::AlignFactor(m_pApp);
    trafo.SetRotationAboutAxis(m_LibCenter[0], m_LibCenter[1], m_LibCenter[2], a[0], a[1], a[2], angle);
}

// Turns pass through m_LibCenter and so change only the axes; shifts change only the centre.
// Without this update the next drag would work from the old pose.
void CCastTelCrown::TransformLibraryCrown(CObjTriMesh& crown, const CORVAQTrafo& trafo, bool move)
{
    crown.Transform(trafo);
    if (move) {
        RotateInDouble(trafo, m_LibCenter, true);
    } else {
        RotateInDouble(trafo, m_LibAxis1, false);
        RotateInDouble(trafo, m_LibAxis2, false);
        RotateInDouble(trafo, m_LibAxis3, false);
    }
    crown.DeleteMeshGrid();
}
