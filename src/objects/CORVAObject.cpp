/*
 * Supplies the shared behaviour of document objects: default answers for the virtual operations,
 * the box and centre, the ray pre-test, box and label drawing, and the texture. Picking runs from
 * PickChecked through HitsBoundingBox to the virtual Pick, so the stored box has to enclose the
 * geometry for a hit to be found. Texture data passes from a bitmap, another object or a workspace
 * file into m_pTextureImage, and UploadTexture then has CreateTexture build GL textures from that
 * copy. Image and dimensions must therefore be in place before the upload. The texture paths
 * change the current GL context, which callers must expect.
 */
#include "objects/CORVAObject.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <cmath>
#include <cstring>

#include "objects/CORVARGBImage.h"
#include "objects/document/CORVAView.h"

CORVAObject::CORVAObject() = default;

// Pure virtual in the header, yet the body is required because the destructor of a derived class
// calls it.
CORVAObject::~CORVAObject()
{
    // The texture belongs to whichever GL context is current at destruction;
    // without a current context the call does nothing.
    if (m_bHasTexture)
        glDeleteTextures(1, &m_nTextureName);
}

// ---- virtual operations -------------------------------------------------------

float CORVAObject::Pick(const float*, const float*, float, int*, int*, float*) { return -1.0f; }

// The default centre is the origin. A class with geometry overrides this and fills m_fCenter,
// which GetCenter then hands out.
void CORVAObject::ComputeCenter()
{
    m_fCenter[0] = m_fCenter[1] = m_fCenter[2] = 0.0f;
    m_bCenterValid = 1;
}

void CORVAObject::SetDisplayMode(int mode) { m_nDisplayMode = mode; }

// The base has no geometry to move, so the trafo is ignored and box, frame and centre stay as they
// are.
void CORVAObject::Transform(const CORVAQTrafo&) {}

int CORVAObject::Duplicate() { return -1; }

// ---- accessors ----------------------------------------------------------------

void CORVAObject::GetBoundingBox(float& xmin, float& xmax, float& ymin, float& ymax, float& zmin, float& zmax) const
{
    xmin = m_fBBox[0];
    xmax = m_fBBox[1];
    ymin = m_fBBox[2];
    ymax = m_fBBox[3];
    zmin = m_fBBox[4];
    zmax = m_fBBox[5];
}

void CORVAObject::GetFrameRotation(float rotation[9]) const
{
    // The size is taken from the member array. The parameter is really a pointer, so sizeof
    // rotation would give the pointer's size instead of the 36 bytes of nine floats. The same
    // holds for the accessors below.
    std::memcpy(rotation, m_fFrameRotation, sizeof m_fFrameRotation);
}
void CORVAObject::SetFrameRotation(const float rotation[9])
{
    std::memcpy(m_fFrameRotation, rotation, sizeof m_fFrameRotation);
}
void CORVAObject::GetFrameTranslation(float translation[3]) const
{
    std::memcpy(translation, m_fFrameTranslation, sizeof m_fFrameTranslation);
}
void CORVAObject::SetFrameTranslation(const float translation[3])
{
    std::memcpy(m_fFrameTranslation, translation, sizeof m_fFrameTranslation);
}
void CORVAObject::GetViewDirection(float direction[3]) const
{
    std::memcpy(direction, m_fViewDirection, sizeof m_fViewDirection);
}
void CORVAObject::SetViewDirection(const float direction[3])
{
    std::memcpy(m_fViewDirection, direction, sizeof m_fViewDirection);
}

// ---- other operations -----------------------------------------------------------

void CORVAObject::SetBoundingBox(float xmin, float xmax, float ymin, float ymax, float zmin, float zmax)
{
    const float in[6] = {xmin, xmax, ymin, ymax, zmin, zmax};
    for (int axis = 0; axis < 3; ++axis) {
        float lo = in[2 * axis];
        float hi = in[2 * axis + 1];
        // A flat or point-like object still gets a box that can be picked and drawn.
        if (static_cast<double>(hi) - static_cast<double>(lo) < 0.0001) {
            // For example, an axis with lo = hi = 2.0 is stored as 1.99 to 2.01.
            hi += 0.01f;
            lo -= 0.01f;
        }
        m_fBBox[2 * axis] = lo;
        m_fBBox[2 * axis + 1] = hi;
    }
}

// Computes the centre on first use and caches it. Code that changes the geometry has to clear
// m_bCenterValid, or the old centre keeps being returned.
void CORVAObject::GetCenter(float center[3])
{
    if (!m_bCenterValid) {
        ComputeCenter();
        // Set here as well, so an override of ComputeCenter need not set the flag itself.
        m_bCenterValid = 1;
    }
    center[0] = m_fCenter[0];
    center[1] = m_fCenter[1];
    center[2] = m_fCenter[2];
}

std::string CORVAObject::GetDisplayName() const { return m_strName + " (" + m_strStatus + ")"; }

void CORVAObject::SetNameSuffix(const std::string& suffix)
{
    const size_t n = m_strName.size();
    // The length test comes first because n - 3 is unsigned and would wrap for names shorter than
    // three characters.
    if (n < 3 || m_strName[n - 3] != '_')
        return;
    // The suffix may have another length, but then a later call no longer finds the underscore
    // third from the end: "Tooth_12" with "7" becomes "Tooth_7", which further calls leave
    // unchanged.
    m_strName = m_strName.substr(0, n - 2) + suffix;
}

bool CORVAObject::HitsBoundingBox(const float* S, const float* D, float tolerance2)
{
    // The tolerance arrives squared while the box is widened by a length: 0.25 moves each face out
    // by 0.5. A negative value would give NaN bounds.
    const float r = std::sqrt(tolerance2);
    const float xmin = m_fBBox[0] - r, xmax = m_fBBox[1] + r;
    const float ymin = m_fBBox[2] - r, ymax = m_fBBox[3] + r;
    const float zmin = m_fBBox[4] - r, zmax = m_fBBox[5] + r;
    float point[3];
    if (m_pMathCore->IntersectRayBox(S, D, xmin, xmax, ymin, ymax, zmin, zmax, point, nullptr))
        return true;
    // The box may lie behind the ray origin.
    const float back[3] = {-D[0], -D[1], -D[2]};
    // Trying the reversed direction makes the test accept the whole line through S, so a hit here
    // does not mean the object lies ahead of the origin. Pick decides that.
    return m_pMathCore->IntersectRayBox(S, back, xmin, xmax, ymin, ymax, zmin, zmax, point, nullptr);
}

float CORVAObject::PickChecked(const float* S, const float* D, float tolerance2, int* pnIndex, int* pnElement,
                               float* pHitPoint)
{
    // Hidden objects stay pickable unless m_bPickOnlyWhenVisible is 1. On this and the next early
    // return the output parameters are not written, so callers must check for -1 before using
    // them.
    if (m_bPickOnlyWhenVisible == 1 && m_nVisible == 0)
        return -1.0f;
    if (!HitsBoundingBox(S, D, tolerance2))
        return -1.0f;
    return Pick(S, D, tolerance2, pnIndex, pnElement, pHitPoint);
}

void CORVAObject::DrawBoundingBox()
{
    GLfloat saved[4];
    // The colour is part of the GL state, so it is saved before glBegin, where queries are still
    // allowed, and put back at the end for whatever is drawn next.
    glGetFloatv(GL_CURRENT_COLOR, saved);
    glColor3f(0.0f, 0.4f, 0.9f);
    const float x0 = m_fBBox[0], x1 = m_fBBox[1];
    const float y0 = m_fBBox[2], y1 = m_fBBox[3];
    const float z0 = m_fBBox[4], z1 = m_fBBox[5];
    glBegin(GL_LINES);
    // GL_LINES takes vertices in pairs. Each pass draws the four edges of one z face, and the
    // eight vertices after the loop add the four edges along z, twelve edges in all.
    for (float z : {z0, z1}) {
        glVertex3f(x0, y0, z);
        glVertex3f(x1, y0, z);
        glVertex3f(x1, y0, z);
        glVertex3f(x1, y1, z);
        glVertex3f(x1, y1, z);
        glVertex3f(x0, y1, z);
        glVertex3f(x0, y1, z);
        glVertex3f(x0, y0, z);
    }
    glVertex3f(x0, y0, z0);
    glVertex3f(x0, y0, z1);
    glVertex3f(x1, y0, z0);
    glVertex3f(x1, y0, z1);
    glVertex3f(x1, y1, z0);
    glVertex3f(x1, y1, z1);
    glVertex3f(x0, y1, z0);
    glVertex3f(x0, y1, z1);
    glEnd();
    glColor4fv(saved);
}

void CORVAObject::DrawLabel(const float position[3])
{
    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    // Without the depth test the label stays readable in front of geometry that would otherwise
    // cover it. The test is switched back on only if it was on before.
    glDisable(GL_DEPTH_TEST);
    // Three quarters of the way from the object's colour to white.
    auto lighten = [](uint32_t component) {
        // A component of 0 becomes 0.75 and 255 stays 1.0, so even a black object gets a light
        // label.
        return (255.0f - (255.0f - static_cast<float>(component)) * 0.25f) / 255.0f;
    };
    // The colour must be set before glRasterPos3f, because GL stores the current colour with the
    // raster position and a later change would not affect bitmaps drawn there.
    glColor3f(lighten(m_nColor & 0xFFu), lighten((m_nColor >> 8) & 0xFFu), lighten((m_nColor >> 16) & 0xFFu));
    glRasterPos3f(position[0], position[1], position[2]);
    if (m_pView)
        m_pView->GetTextDraw()->DrawString(m_strLabelText, 1);
    if (depthTest)
        glEnable(GL_DEPTH_TEST);
}

void CORVAObject::DrawText(const std::string& text, int font)
{
    if (m_pView)
        m_pView->GetTextDraw()->DrawString(text, font);
}

// Texts, id, colour, display mode and view direction are left alone, and the texture has its own
// CopyTexture.
void CORVAObject::CopyCommonData(const CORVAObject& source)
{
    // memcpy must not be given overlapping source and destination, which self-assignment would do.
    if (&source == this)
        return;
    std::memcpy(m_fBBox, source.m_fBBox, sizeof m_fBBox);
    std::memcpy(m_fFrameTranslation, source.m_fFrameTranslation, sizeof m_fFrameTranslation);
    std::memcpy(m_fFrameRotation, source.m_fFrameRotation, sizeof m_fFrameRotation);
    m_nScanGridSize = source.m_nScanGridSize;
    m_nLockFlag = source.m_nLockFlag;
    m_vAttachedInts = source.m_vAttachedInts;
    m_ParamRecord = source.m_ParamRecord;
    m_bVertexColors = source.m_bVertexColors;
    m_nSourceIndex = source.m_nSourceIndex;
}

// ---- textures ---------------------------------------------------------------------

void CORVAObject::CreateTexture()
{
    if (!m_pTextureImage || m_nTextureWidth <= 0 || m_nTextureHeight <= 0)
        return;
    // Without a current context there is nowhere to create the texture (and
    // GLU would read a null version string).
    if (!glGetString(GL_VERSION))
        return;
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    // This filter samples mipmap levels, so the texture is usable only with the full chain that
    // gluBuild2DMipmaps creates.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    // The image rows are packed (width x 3 bytes), not padded to 4 bytes.
    GLint alignment = 4;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    // With an alignment of 4, an image 5 pixels wide would be read in steps of 16 bytes instead of
    // 15, and each row would shift further. The old value is restored because later uploads in
    // this context share the setting.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gluBuild2DMipmaps(GL_TEXTURE_2D, 3, m_nTextureWidth, m_nTextureHeight, GL_RGB, GL_UNSIGNED_BYTE,
                      m_pTextureImage.get());
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    m_nTextureName = name;
}

void CORVAObject::UploadTexture()
{
    // Each view has its own GL context, so each gets its own texture object;
    // the name generated last is the one kept.
    if (m_pView)
        m_pView->MakeCurrent();
    CreateTexture();
    for (CORVAView* side : {CORVAView::GetUpperSideView(), CORVAView::GetLowerSideView()}) {
        // The object's own view was served above and is skipped here. The context of the last view
        // visited stays current on return.
        if (side && side != m_pView) {
            side->MakeCurrent();
            CreateTexture();
        }
    }
}

// A file that cannot be read leaves the present texture untouched. Texture coordinates are not
// changed by this call.
bool CORVAObject::LoadTextureImage(const std::string& path)
{
    std::unique_ptr<CORVARGBImage> image = CORVARGBImage::CreateFromBitmapFile(path);
    if (!image)
        return false;
    const size_t bytes = static_cast<size_t>(image->m_nWidth) * static_cast<size_t>(image->m_nHeight) * 3u;
    auto pixels = std::make_unique<uint8_t[]>(bytes);
    std::memcpy(pixels.get(), image->m_pData.get(), bytes);
    // The old name has to be deleted before UploadTexture, which overwrites it.
    if (m_bHasTexture)
        glDeleteTextures(1, &m_nTextureName);
    m_nTextureWidth = image->m_nWidth;
    m_nTextureHeight = image->m_nHeight;
    m_pTextureImage = std::move(pixels);
    UploadTexture();
    m_bHasTexture = 1;
    return true;
}

// Makes a separate copy of pixels and coordinates, so both objects can be changed or destroyed
// independently. A source without a usable image leaves this object without a texture.
void CORVAObject::CopyTexture(const CORVAObject& source)
{
    // Without this check, copying onto itself would clear the very data to be copied.
    if (&source == this)
        return;
    if (m_bHasTexture)
        glDeleteTextures(1, &m_nTextureName);
    m_vTexCoords.clear();
    m_bHasTexture = 0;
    m_pTextureImage.reset();
    if (!source.m_bHasTexture || !source.m_pTextureImage || source.m_nTextureWidth <= 0 || source.m_nTextureHeight <= 0)
        return;
    m_vTexCoords = source.m_vTexCoords;
    m_nTextureWidth = source.m_nTextureWidth;
    m_nTextureHeight = source.m_nTextureHeight;
    const size_t bytes = static_cast<size_t>(m_nTextureWidth) * static_cast<size_t>(m_nTextureHeight) * 3u;
    m_pTextureImage = std::make_unique<uint8_t[]>(bytes);
    std::memcpy(m_pTextureImage.get(), source.m_pTextureImage.get(), bytes);
    m_bHasTexture = source.m_bHasTexture;
    UploadTexture();
}

// Writes a presence byte, then the count of floats (not of coordinate pairs), the floats, width,
// height and packed pixels. ReadTexture expects exactly this order.
void CORVAObject::WriteTexture(CORVAFile& file)
{
    const bool has = m_bHasTexture && m_pTextureImage && m_nTextureWidth > 0 && m_nTextureHeight > 0;
    file.WriteByte(has ? 1 : 0);
    if (!has)
        return;
    file.WriteInt32(static_cast<int32_t>(m_vTexCoords.size()));
    if (!m_vTexCoords.empty())
        file.Write(m_vTexCoords.data(), m_vTexCoords.size() * sizeof(float));
    file.WriteInt32(m_nTextureWidth);
    file.WriteInt32(m_nTextureHeight);
    file.Write(m_pTextureImage.get(),
               static_cast<size_t>(m_nTextureWidth) * static_cast<size_t>(m_nTextureHeight) * 3u);
}

bool CORVAObject::ReadTexture(CORVAFile& file)
{
    uint8_t has = 0;
    if (!file.ReadByte(has))
        return false;
    // A presence byte of 0 is a valid record, so the result is true and the object's texture
    // fields are not touched.
    if (!has)
        return true;
    int32_t n = 0;
    if (!file.ReadCount(n, sizeof(float)))
        return false;
    std::vector<float> coords(static_cast<size_t>(n));
    if (n > 0 && !file.ReadExact(coords.data(), coords.size() * sizeof(float)))
        return false;
    int32_t width = 0, height = 0;
    if (!file.ReadInt32(width) || !file.ReadInt32(height) || width <= 0 || height <= 0)
        return false;
    // 64 bits hold the product even for the largest int32 sides, about 1.4e19. Comparing it with
    // the bytes left rejects a corrupt size such as 100000 x 100000, 3e10 bytes, before memory is
    // requested.
    const uint64_t bytes = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) * 3u;
    if (bytes > file.BytesLeft())
        return false;
    auto pixels = std::make_unique<uint8_t[]>(static_cast<size_t>(bytes));
    if (!file.ReadExact(pixels.get(), static_cast<size_t>(bytes)))
        return false;
    // The object is changed only from here on, after all reads have succeeded, so a failed read
    // keeps the old texture.
    if (m_bHasTexture)
        glDeleteTextures(1, &m_nTextureName);
    m_vTexCoords = std::move(coords);
    m_nTextureWidth = width;
    m_nTextureHeight = height;
    m_pTextureImage = std::move(pixels);
    UploadTexture();
    m_bHasTexture = 1;
    return true;
}
