// The depth-sorted transparent pass: the triangles of all objects in display
// mode 11 are gathered into one buffer, sorted along the viewing direction
// and drawn back to front with blending, so that overlapping transparent
// meshes blend triangle by triangle rather than object by object.
//
// User-interface thread; only the sort runs on worker threads.

#include <GL/gl.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <parallel/algorithm>
#include <unordered_map>

#include "core/CORVAApp.h"
#include "objects/CORVADataStructure.h"
#include "objects/CORVAObject.h"
#include "objects/CObjPlane.h"
#include "objects/CObjTriMesh.h"
#include "objects/DrawColours.h"
#include "objects/document/CORVAView.h"

namespace {

// Below this many records (or on one processor) the sort runs on the calling thread.
constexpr size_t kParallelSortThreshold = 2048;

using Record = CORVADataStructure::TransparentRecord;

// Ascending key; equal keys by id, then triangle, so every frame draws in
// the same order. A NaN key (a corner at NaN) sorts first instead of
// breaking the ordering the sort relies on.
bool DrawsBefore(const Record& a, const Record& b)
{
    const bool aNaN = std::isnan(a.key), bNaN = std::isnan(b.key);
    if (aNaN != bNaN)
        return aNaN;
    if (!aNaN && a.key != b.key)
        return a.key < b.key;
    if (a.id != b.id)
        return a.id < b.id;
    return a.triangle < b.triangle;
}

// The triangles an object contributes: a mesh's reduced copy when it has one,
// else the mesh; a plane's display mesh; null for every other object.
CObjTriMesh* TransparentGeometry(CORVAObject* object, bool& isPlane)
{
    isPlane = false;
    if (object->GetKind() == kindTriMesh) {
        auto* mesh = dynamic_cast<CObjTriMesh*>(object);
        if (!mesh)
            return nullptr;
        return mesh->GetReducedMesh() ? mesh->GetReducedMesh() : mesh;
    }
    if (object->GetKind() == kindPlane) {
        auto* plane = dynamic_cast<CObjPlane*>(object);
        if (!plane)
            return nullptr;
        isPlane = true;
        return &plane->GetDisplayMesh();
    }
    return nullptr;
}

bool CornersValid(const CORVAMeshTri& tri, size_t nV)
{
    return static_cast<uint32_t>(tri.i0) < nV && static_cast<uint32_t>(tri.i1) < nV &&
           static_cast<uint32_t>(tri.i2) < nV;
}

void SetObjectColour(uint32_t colour, float alpha, float* rgba)
{
    orvena::objects::ObjectColourToRgb(colour, rgba);
    rgba[3] = alpha;
}

// How one object's corners are coloured, worked out once per draw.
struct TransparentObject {
    CObjTriMesh* geometry = nullptr;
    bool isPlane = false;
    float base[4];        // own or palette colour, alpha = 1 - transparency
    float own[4];         // the object's own colour (never the palette's)
    float highlight[4];   // negative tags under draw flags other than 0 and 16
    float alpha = 1.0f;
    bool vertexColours = false;
    uint8_t drawFlags = 0;

    void CornerColour(const CORVAPt& p, float* rgba) const
    {
        if (isPlane) {
            std::copy(base, base + 4, rgba);
            return;
        }
        const int32_t tag = p.tag;
        if (drawFlags == 16 && tag > 0) {
            const float v = static_cast<float>(tag) / 1000.0f;
            if (v <= 0.25f) {
                rgba[0] = 4.0f * v;
                rgba[1] = 1.0f;
            } else if (v <= 0.5f) {
                rgba[0] = 1.0f;
                rgba[1] = 1.0f - 4.0f * (v - 0.25f);
            } else {
                rgba[0] = 1.0f;
                rgba[1] = 0.0f;
            }
            rgba[2] = 0.0f;
            rgba[3] = alpha;
            return;
        }
        if (drawFlags != 0 && drawFlags != 16 && (tag < 0 || tag > 10)) {
            if (tag < 0) {
                std::copy(highlight, highlight + 4, rgba);
                return;
            }
            const float v = static_cast<float>(tag) / 1000.0f;
            if (v <= 0.5f) {
                rgba[0] = 2.0f * v;
                rgba[1] = 1.0f;
            } else if (v <= 1.0f) {
                rgba[0] = 1.0f;
                rgba[1] = 1.0f - 2.0f * (v - 0.5f);
            } else {
                rgba[0] = 1.0f;
                rgba[1] = 0.0f;
            }
            rgba[2] = 0.0f;
            rgba[3] = alpha;
            return;
        }
        // The corner's own colour.
        if (vertexColours) {
            orvena::objects::PointColourToRgb(p.colour, rgba);
            rgba[3] = alpha;
        } else if (drawFlags == 0) {
            std::copy(base, base + 4, rgba);
        } else {
            std::copy(own, own + 4, rgba);
        }
    }
};

TransparentObject PrepareObject(CORVAObject* object)
{
    TransparentObject t;
    t.geometry = TransparentGeometry(object, t.isPlane);
    t.alpha = 1.0f - object->m_fTransparency;
    const uint32_t baseColour = object->m_nMosaicFlag == 1 ? CORVAView::GetPaletteColor(object->m_nMosaicIndex)
                                                           : object->m_nColor;
    SetObjectColour(baseColour, t.alpha, t.base);
    SetObjectColour(object->m_nColor, t.alpha, t.own);
    t.drawFlags = object->m_cDrawFlags;
    if (t.drawFlags == 1)
        SetObjectColour(0xFA85DAu, t.alpha, t.highlight);   // violet: red 218, green 133, blue 250
    else if (t.drawFlags == 2)
        SetObjectColour(0xD7C6FFu, t.alpha, t.highlight);   // pink: red 255, green 198, blue 215
    else
        std::copy(t.own, t.own + 4, t.highlight);
    const CORVAApp* app = object->m_pApp ? object->m_pApp : CORVAApp::GetCurrent();
    const bool ignoreColours = app && app->m_bIgnoreColors;
    t.vertexColours = object->m_bVertexColors == 1 && object->m_nMosaicFlag == 0 && !ignoreColours;
    return t;
}

}   // namespace

int CORVADataStructure::CollectTransparentTriangles(const float* refPoint, const float* direction, int excludedId)
{
    m_vTransparentRecords.clear();
    const float P[3] = {refPoint[0], refPoint[1], refPoint[2]};
    const float n[3] = {direction[0], direction[1], direction[2]};
    for (CORVAObject* object = m_pHead; object; object = object->GetNext()) {
        if (object->m_nVisible != 1 || object->m_nDisplayMode != dispTransparent || object->m_nLockFlag != 0 ||
            object->m_nId == excludedId)
            continue;
        bool isPlane = false;
        const CObjTriMesh* mesh = TransparentGeometry(object, isPlane);
        if (!mesh)
            continue;
        const std::vector<CORVAPt>& pts = mesh->m_vPoints;
        const size_t nV = pts.size();
        const int32_t id = object->m_nId;
        int32_t index = 0;
        for (const CORVAMeshTri& tri : mesh->m_vTriangles) {
            const int32_t triangle = index++;
            // A triangle naming a vertex outside the point vector has no place to be drawn.
            if (!CornersValid(tri, nV))
                continue;
            const CORVAPt& a = pts[static_cast<size_t>(tri.i0)];
            const CORVAPt& b = pts[static_cast<size_t>(tri.i1)];
            const CORVAPt& c = pts[static_cast<size_t>(tri.i2)];
            const float cx = (a.x + b.x + c.x) / 3.0f;
            const float cy = (a.y + b.y + c.y) / 3.0f;
            const float cz = (a.z + b.z + c.z) / 3.0f;
            const float key = (cx - P[0]) * n[0] + (cy - P[1]) * n[1] + (cz - P[2]) * n[2];
            m_vTransparentRecords.push_back({id, triangle, key});
        }
    }
    if (m_vTransparentRecords.size() <= kParallelSortThreshold || omp_get_num_procs() < 2)
        std::sort(m_vTransparentRecords.begin(), m_vTransparentRecords.end(), DrawsBefore);
    else
        __gnu_parallel::sort(m_vTransparentRecords.begin(), m_vTransparentRecords.end(), DrawsBefore);
    return static_cast<int>(m_vTransparentRecords.size());
}

void CORVADataStructure::DrawTransparentTriangles()
{
    // Objects by id, first in list order, as a search from the head finds them.
    std::unordered_map<int32_t, TransparentObject> objects;
    for (CORVAObject* object = m_pHead; object; object = object->GetNext())
        if (objects.find(object->m_nId) == objects.end())
            objects.emplace(object->m_nId, PrepareObject(object));

    const GLboolean depthTest = glIsEnabled(GL_DEPTH_TEST);
    glColorMaterial(GL_FRONT_AND_BACK, GL_DIFFUSE);
    glEnable(GL_COLOR_MATERIAL);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHTING);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glBegin(GL_TRIANGLES);
    int32_t lastId = 0;
    const TransparentObject* last = nullptr;
    for (const Record& record : m_vTransparentRecords) {
        if (!last || record.id != lastId) {
            const auto it = objects.find(record.id);
            last = it == objects.end() ? nullptr : &it->second;
            lastId = record.id;
        }
        // The object was deleted, or is of a kind without transparent triangles.
        if (!last || !last->geometry)
            continue;
        const CObjTriMesh& mesh = *last->geometry;
        // The geometry may have changed since the records were collected.
        if (record.triangle < 0 || static_cast<size_t>(record.triangle) >= mesh.m_vTriangles.size())
            continue;
        const CORVAMeshTri& tri = mesh.m_vTriangles[static_cast<size_t>(record.triangle)];
        if (!CornersValid(tri, mesh.m_vPoints.size()))
            continue;
        for (const int32_t v : {tri.i0, tri.i1, tri.i2}) {
            const CORVAPt& p = mesh.m_vPoints[static_cast<size_t>(v)];
            float rgba[4];
            last->CornerColour(p, rgba);
            glColor4fv(rgba);
            glNormal3f(p.nx, p.ny, p.nz);
            glVertex3f(p.x, p.y, p.z);
        }
    }
    glEnd();
    glDisable(GL_LIGHT0);
    glDisable(GL_LIGHTING);
    glDisable(GL_BLEND);
    glDisable(GL_COLOR_MATERIAL);
    const GLfloat backDiffuse[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    glMaterialfv(GL_BACK, GL_DIFFUSE, backDiffuse);
    if (!depthTest)
        glDisable(GL_DEPTH_TEST);
}
