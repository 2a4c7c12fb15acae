// Display, picking, grey values, the grey-value profile and stepping of the
// image stack.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/CFloatHistogram.h"
#include "core/CORVAApp.h"
#include "ct/images/CORVACTImage.h"
#include "ct/stack/CObjCTImageStack.h"
#include "objects/CObjTriMesh.h"
#include "platform/ImageStackDialogs.h"

namespace {

// The text is cut at 255 characters, because snprintf never writes past the buffer and ends it
// with a null. Arguments travel through C varargs, so each must match its conversion, and strings
// have to be passed as c_str().
std::string Format(const char* format, auto... values)
{
    char buffer[256];
    std::snprintf(buffer, sizeof(buffer), format, values...);
    return buffer;
}

}   // namespace

// Pass 1 draws the image, pass 2 a white outline and pass 7 the image with a coloured outline.
// Other passes draw nothing, yet the status text is still set.
void CObjCTImageStack::Draw(int pass, int)
{
    const float z = SliceZ(m_nCurrentImage);
    auto drawTexture = [this, z]() {
        CORVACTImage* image = GetCurrentImage(UnprocessedFlag());
        const unsigned texture = image ? image->GetTexture() : 0;
        // White leaves the texel colours unchanged under OpenGL's default modulate mode.
        glColor3f(1.0f, 1.0f, 1.0f);
        glEnable(GL_TEXTURE_2D);
        glBindTexture(GL_TEXTURE_2D, texture);
        glBegin(GL_QUADS);
        // The t coordinate is 0 at m_fY0 and 1 at m_fY1, so it rises in the same direction in
        // which Pick counts rows.
        glTexCoord2f(0.0f, 1.0f);
        glVertex3f(m_fX0, m_fY1, z);
        glTexCoord2f(1.0f, 1.0f);
        glVertex3f(m_fX1, m_fY1, z);
        glTexCoord2f(1.0f, 0.0f);
        glVertex3f(m_fX1, m_fY0, z);
        glTexCoord2f(0.0f, 0.0f);
        glVertex3f(m_fX0, m_fY0, z);
        glEnd();
        // Texturing is switched off again so that the outline of pass 7 appears in its plain
        // colour.
        glBindTexture(GL_TEXTURE_2D, 0);
        glDisable(GL_TEXTURE_2D);
    };
    auto drawOutline = [this, z]() {
        glLineWidth(GetPointSize());
        glBegin(GL_LINE_LOOP);
        glVertex3f(m_fX0, m_fY1, z);
        glVertex3f(m_fX1, m_fY1, z);
        glVertex3f(m_fX1, m_fY0, z);
        glVertex3f(m_fX0, m_fY0, z);
        glEnd();
        glLineWidth(1.0f);
    };
    if (pass == 1)
        drawTexture();
    else if (pass == 2) {
        glColor3f(1.0f, 1.0f, 1.0f);
        drawOutline();
    } else if (pass == 7) {
        drawTexture();
        glColor3f(1.0f, 0.1f, 0.7f);
        drawOutline();
    }
    if (m_pApp)
        m_pApp->SetStatusText(Format(UnprocessedFlag() == 1 ? "Original image %d of %d" : "Image %d of %d",
                                     m_nCurrentImage + 1, m_nWorkSlices),
                              0);
}

void CObjCTImageStack::GetInfo(std::string& text)
{
    // The total here is m_nSourceSlices, whereas the status text and the stepping methods count
    // against m_nWorkSlices.
    text = "Image: " + Format("%s (%d of %d)", GetName().c_str(), m_nCurrentImage + 1, m_nSourceSlices) + "\n";
    text += "Width: " +
            Format("%d pixel (%.3f mm)", m_nWorkColumns, double(float(m_nWorkColumns) * m_fWorkPixelSizeX)) + "\n";
    text += "Height: " + Format("%d pixel (%.3f mm)", m_nWorkRows, double(float(m_nWorkRows) * m_fWorkPixelSizeY)) +
            "\n";
    float box[6];
    GetBoundingBox(box[0], box[1], box[2], box[3], box[4], box[5]);
    text += Format("x = [%5.4f, %5.4f]\n", double(box[0]), double(box[1]));
    text += Format("y = [%5.4f, %5.4f]\n", double(box[2]), double(box[3]));
    text += Format("z = [%5.4f, %5.4f]\n", double(box[4]), double(box[5]));
}

// Builds the current slice as a mesh of two triangles, lets CObjTriMesh intersect it, and converts
// the hit into a pixel. pnIndex receives the column and pnElement the row, not the mesh's vertex
// and triangle. Both are clamped into range, so they cannot tell a miss from a hit; only the
// returned distance carries the mesh's answer.
float CObjCTImageStack::Pick(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
                             float* pHitPoint)
{
    const float z = SliceZ(m_nCurrentImage);
    CObjTriMesh rectangle;
    const float corners[4][2] = {{m_fX0, m_fY1}, {m_fX0, m_fY0}, {m_fX1, m_fY1}, {m_fX1, m_fY0}};
    for (const auto& corner : corners) {
        CORVAPt point;
        point.x = corner[0];
        point.y = corner[1];
        point.z = z;
        rectangle.AddVertex(point);
    }
    // The triangles share the diagonal between corners 1 and 2 and have the same winding, so their
    // normals agree.
    rectangle.m_vTriangles.emplace_back(0, 1, 2);
    rectangle.m_vTriangles.emplace_back(1, 3, 2);
    rectangle.ComputeBoundingBox();
    rectangle.UpdateNormals();
    float hit[3] = {0.0f, 0.0f, 0.0f};
    int vertex = -1, triangle = -1;
    const float distance = rectangle.Pick(S, D, tolerance2, &vertex, &triangle, hit);
    if (pHitPoint)
        std::copy(hit, hit + 3, pHitPoint);
    // With a pixel size of 0.5, a hit 1.3 to the right of m_fX0 gives 2.6 and so column 2. A hit
    // exactly on the far edge gives m_nWorkColumns, which the clamp below brings back to the last
    // column.
    const int column = static_cast<int>((hit[0] - m_fX0) / m_fWorkPixelSizeX);
    const int row = static_cast<int>((hit[1] - m_fY0) / m_fWorkPixelSizeY);
    // The inner max keeps the upper limit at 0 for a stack without columns, since std::clamp
    // requires ordered limits.
    if (pnIndex)
        *pnIndex = std::clamp(column, 0, std::max(m_nWorkColumns - 1, 0));
    if (pnElement)
        *pnElement = std::clamp(row, 0, std::max(m_nWorkRows - 1, 0));
    return distance;
}

// Returns 0 both for a black pixel and for a missing image or a position outside it, so callers
// that must tell these apart have to check the range themselves.
float CObjCTImageStack::GetGreyValue(int column, int row)
{
    const CORVACTImage* image = GetCurrentImage(UnprocessedFlag());
    if (!image || column < 0 || row < 0 || column >= image->m_nColumns || row >= image->m_nRows)
        return 0.0f;
    return image->GetValue(column, row);
}

int CObjCTImageStack::GetAbsoluteValue(int column, int row)
{
    // The largest value of the bit depth: 8 bits give 255, so a grey value of 0.5 becomes 127.5
    // and is rounded to 128.
    const double maximum = std::ldexp(1.0, m_nBitsPerValue) - 1.0;
    return static_cast<int>(std::lround(double(GetGreyValue(column, row)) * maximum));
}

// Walks the pixel grid from a towards b and appends the value of each pixel visited, one per pixel
// rather than at equal distances. The values are cleared first, so every early return leaves an
// empty profile.
void CObjCTImageStack::CollectProfile(const float a[3], const float b[3], std::vector<float>& values)
{
    values.clear();
    const CORVACTImage* image = GetCurrentImage(UnprocessedFlag());
    if (!image || image->IsEmpty())
        return;
    const int C = image->m_nColumns, R = image->m_nRows;
    float d[3] = {b[0] - a[0], b[1] - a[1], 0.0f};
    if (m_pMathCore->Normalize(d[0], d[1], d[2]) != 0)
        return;
    const float px = m_fWorkPixelSizeX, py = m_fWorkPixelSizeY;
    const float eps = px * 0.001f;
    float xmin, xmax, ymin, ymax, zmin, zmax;
    GetBoundingBox(xmin, xmax, ymin, ymax, zmin, zmax);

    // floor is needed because a plain cast rounds towards zero: a start 0.3 pixels left of the box
    // would become column 0 instead of -1 and pass as inside.
    int c = static_cast<int>(std::floor((a[0] - xmin) / px));
    int r = static_cast<int>(std::floor((a[1] - ymin) / py));
    if (c < 0 || r < 0 || c >= C || r >= R) {
        // The image's own box, not the rectangle with its filler: a start on
        // the filler would otherwise find the rectangle's exit face.
        float entry[3];
        if (!m_pMathCore->IntersectRayBox(a, d, xmin, xmin + float(C) * px, ymin, ymin + float(R) * py, zmin, zmax,
                                          entry, nullptr))
            return;
        // An entry point on the far face yields C or R, one past the last pixel, hence the clamp.
        c = std::clamp(static_cast<int>(std::floor((entry[0] - xmin) / px)), 0, C - 1);
        r = std::clamp(static_cast<int>(std::floor((entry[1] - ymin) / py)), 0, R - 1);
    }
    const int sx = d[0] >= 0.0f ? 1 : -1;
    const int sy = d[1] >= 0.0f ? 1 : -1;
    // A component close to zero is replaced by eps with the same sign, which keeps the divisions
    // below finite for rays parallel to an axis.
    const float dx = std::fabs(d[0]) < eps ? float(sx) * eps : d[0];
    const float dy = std::fabs(d[1]) < eps ? float(sy) * eps : d[1];
    // Ray parameter at which the next column border is reached. With xmin 0, px 1, a[0] 0.25, c 0
    // and dx 0.5 it is 1.5, and each further column adds tDeltaX, here 2.
    float tMaxX = (float(dx >= 0.0f ? c + 1 : c) * px + xmin - a[0]) / dx;
    const float tDeltaX = float(sx) * px / dx;
    float tMaxY = (float(dy >= 0.0f ? r + 1 : r) * py + ymin - a[1]) / dy;
    const float tDeltaY = float(sy) * py / dy;
    const float ray[3] = {dx, dy, 0.0f};
    // Squared length from a to b, compared with squared distances to avoid a root. The added eps
    // keeps rounding from dropping the last pixel.
    const float limit = (b[0] - a[0]) * (b[0] - a[0]) + (b[1] - a[1]) * (b[1] - a[1]) + eps;
    // Every step leaves the pixel, so no walk takes more than C + R steps.
    for (int guard = 0; guard <= C + R + 2; ++guard) {
        float h[3];
        const float x0 = xmin + float(c) * px, y0 = ymin + float(r) * py;
        // The ray has no z component, so a box reaching 1 to either side of a[2] limits it in x
        // and y only. The walk ends at the first pixel entered beyond b.
        if (m_pMathCore->IntersectRayBox(a, ray, x0, x0 + px, y0, y0 + py, a[2] - 1.0f, a[2] + 1.0f, h, nullptr)) {
            const float ex = h[0] - a[0], ey = h[1] - a[1];
            if (ex * ex + ey * ey > limit)
                break;
        }
        values.push_back(image->GetValue(c, r));
        // Crosses whichever border comes first; on a tie the row changes.
        if (tMaxY > tMaxX) {
            c += sx;
            if (c < 0 || c >= C)
                break;
            tMaxX += tDeltaX;
        } else {
            r += sy;
            if (r < 0 || r >= R)
                break;
            tMaxY += tDeltaY;
        }
    }
}

// Projects p and q along direction onto the plane of the current slice and plots the pixels
// between them. If either line misses the plane, the window still opens with an empty curve.
void CObjCTImageStack::ShowGreyValueProfile(const float p[3], const float q[3], const float direction[3])
{
    const float z = SliceZ(m_nCurrentImage);
    const float origin[3] = {0.0f, 0.0f, z};
    const float normal[3] = {0.0f, 0.0f, 1.0f};
    float a[3], b[3];
    std::vector<float> values;
    if (m_pMathCore->IntersectLinePlane(p, direction, origin, normal, a) &&
        m_pMathCore->IntersectLinePlane(q, direction, origin, normal, b))
        CollectProfile(a, b, values);
    std::unique_ptr<IHistogramWindow> window = CFloatHistogram::MakeWindow("Greyvalue Profile");
    if (!window)
        return;
    // Taken before the values are moved away; it is -1 for an empty profile.
    const int last = static_cast<int>(values.size()) - 1;
    window->SetCurve(std::move(values), 0, last);
    // The window owns itself once created.
    window.release()->Create();
}

// At the end the last image stays current and -1 is returned; an empty stack stays at index 0.
int CObjCTImageStack::ShowNextImage()
{
    ++m_nCurrentImage;
    if (m_nCurrentImage >= m_nWorkSlices) {
        m_nCurrentImage = std::max(m_nWorkSlices - 1, 0);
        return -1;
    }
    return 0;
}

int CObjCTImageStack::ShowPreviousImage()
{
    --m_nCurrentImage;
    if (m_nCurrentImage < 0) {
        m_nCurrentImage = 0;
        return -1;
    }
    return 0;
}

// The dialog counts from 1 and the stack from 0, so entering 5 selects index 4. Cancelling and a
// number out of range both return -1 and leave the current image as it was.
int CObjCTImageStack::GoToImage()
{
    CCTGoSliceDlg dialog;
    dialog.m_nNumber = m_nCurrentImage + 1;
    dialog.m_strText = Format("out of %d", m_nWorkSlices);
    if (!dialog.DoModal())
        return -1;
    if (dialog.m_nNumber < 1 || dialog.m_nNumber > m_nWorkSlices)
        return -1;
    m_nCurrentImage = dialog.m_nNumber - 1;
    return 0;
}
