/*
 * Keeps dimmed source objects and a parallel set of private copies on screen while a transform is
 * being chosen, then hands the copies to the document. Start saves the colours, dims the sources
 * and makes empty copies; ScaleInto and TranslateInto fill a copy from its source; Draw and
 * GetExtent read the copies; Commit or Discard ends the run. Objects, saved colours and copy slots
 * are matched by index alone, so callers have to pass the same list in the same order throughout.
 */
#include "document/TransformPreview.h"

#include <GL/gl.h>

#include <algorithm>

#include "objects/CORVAObject.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document::tools {

uint32_t TransformPreview::DimColour(uint32_t c)
{
    // The 0x7F masks drop the bit that the shift carries in from the next higher channel:
    // 0x00FF8040 becomes 0x007F4020.
    return ((c >> 1) & 0x7Fu) | (((c >> 9) & 0x7Fu) << 8) | (((c >> 17) & 0x7Fu) << 16);
}

void TransformPreview::Start(const std::vector<CORVAObject*>& objects)
{
    m_SavedColours.clear();
    m_Copies.clear();
    for (CORVAObject* object : objects) {
        // The colour has to be saved before it is dimmed. For the same reason Start expects
        // undimmed objects: a second Start without RestoreColours between would save the halved
        // colours.
        m_SavedColours.push_back(object->GetColor());
        object->SetColor(DimColour(object->GetColor()));
        std::unique_ptr<CORVAObject> copy;
        if (object->GetKind() == kindPtCloud) {
            auto cloud = std::make_unique<CObjPtCloud>();
            cloud->m_bHasNormals = static_cast<const CObjPtCloud*>(object)->m_bHasNormals;
            copy = std::move(cloud);
        } else if (object->GetKind() == kindTriMesh) {
            copy = std::make_unique<CObjTriMesh>();
        }
        if (copy)
            copy->SetDisplayMode(object->GetDisplayMode());
        // Pushed even when null, so that slot i still belongs to object i.
        m_Copies.push_back(std::move(copy));
    }
}

void TransformPreview::Redim(const std::vector<CORVAObject*>& objects)
{
    m_SavedColours.clear();
    for (CORVAObject* object : objects) {
        m_SavedColours.push_back(object->GetColor());
        object->SetColor(DimColour(object->GetColor()));
    }
}

void TransformPreview::RestoreColours(const std::vector<CORVAObject*>& objects) const
{
    // Before Start there are no saved colours, so this is zero and nothing is touched.
    const size_t n = std::min(objects.size(), m_SavedColours.size());
    for (size_t i = 0; i < n; ++i)
        objects[i]->SetColor(m_SavedColours[i]);
}

int TransformPreview::Switch(const std::vector<CORVAObject*>& objects, int previous, int on)
{
    if (on && !previous)
        Redim(objects);
    else if (!on && previous)
        RestoreColours(objects);
    return on;
}

void TransformPreview::Discard(const std::vector<CORVAObject*>& objects)
{
    RestoreColours(objects);
    DeleteCopies();
}

void TransformPreview::DeleteCopies()
{
    // The slots are emptied but not removed: CopyCount and the indices stay as they were, and Draw
    // and GetExtent skip the null slots.
    for (auto& copy : m_Copies)
        copy.reset();
}

void TransformPreview::Draw() const
{
    // The copies draw with their own colour word: each takes its source's
    // saved colour, which is also the current GL colour for the material.
    glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LIGHTING_BIT);
    for (size_t i = 0; i < m_Copies.size() && i < m_SavedColours.size(); ++i) {
        CORVAObject* copy = m_Copies[i].get();
        if (!copy)
            continue;
        const uint32_t c = m_SavedColours[i];
        copy->SetColor(c);
        // The mode is set before the enable because enabling makes the material follow the current
        // colour at once, under whatever mode is then in force. GL_LIGHTING_BIT above covers this
        // mode and the material, so the pop undoes both.
        glColorMaterial(GL_FRONT, GL_DIFFUSE);
        glEnable(GL_COLOR_MATERIAL);
        glColor3f(static_cast<float>(c & 0xFFu) / 255.0f, static_cast<float>((c >> 8) & 0xFFu) / 255.0f,
                  static_cast<float>((c >> 16) & 0xFFu) / 255.0f);
        copy->Draw(1, 0);
    }
    glPopAttrib();
}

namespace {

int PointCount(const CORVAObject& object)
{
    if (object.GetKind() == kindPtCloud)
        return static_cast<const CObjPtCloud&>(object).GetNumPoints();
    if (object.GetKind() == kindTriMesh)
        return static_cast<const CObjTriMesh&>(object).GetNumPoints();
    return 0;
}

}   // namespace

bool TransformPreview::GetExtent(const std::vector<CORVAObject*>& objects, float& xMin, float& xMax, float& yMin,
                                 float& yMax, float& zMin, float& zMax) const
{
    if (objects.empty())
        return false;
    // The first box overwrites the outputs, so callers need not initialise them; with an empty
    // list they stay untouched.
    bool first = true;
    const auto widen = [&](const CORVAObject& object) {
        float b[6];
        object.GetBoundingBox(b[0], b[1], b[2], b[3], b[4], b[5]);
        if (first) {
            xMin = b[0], xMax = b[1], yMin = b[2], yMax = b[3], zMin = b[4], zMax = b[5];
            first = false;
            return;
        }
        xMin = std::min(xMin, b[0]), xMax = std::max(xMax, b[1]);
        yMin = std::min(yMin, b[2]), yMax = std::max(yMax, b[3]);
        zMin = std::min(zMin, b[4]), zMax = std::max(zMax, b[5]);
    };
    for (const CORVAObject* object : objects)
        widen(*object);
    // A copy not yet computed has no box of its own.
    for (const auto& copy : m_Copies)
        if (copy && PointCount(*copy) > 0)
            widen(*copy);
    return true;
}

void TransformPreview::Commit(CORVADoc& doc, const std::vector<CORVAObject*>& objects, const std::string& label,
                              const std::string& status, int keepOldData)
{
    doc.BeginUndoStep(label);
    for (size_t i = 0; i < objects.size() && i < m_Copies.size(); ++i) {
        // Objects without a copy were dimmed too: they get their colour back as well.
        if (!m_Copies[i]) {
            objects[i]->SetColor(m_SavedColours[i]);
            continue;
        }
        // Releasing empties the slot, so Draw and DeleteCopies no longer reach the copy. Both
        // pointers are used after AddObject, which therefore has to leave copy and source alive.
        // The point count is not checked here: copies must be filled beforehand.
        CORVAObject* copy = m_Copies[i].release();
        doc.AddObject(objects[i], copy, keepOldData);
        copy->SetStatus(status);
        copy->SetColor(m_SavedColours[i]);
        objects[i]->SetColor(m_SavedColours[i]);
    }
}

namespace {

// New point records (default colour, tag 0) at map(p) with p's normal.
template <class Map>
void RebuildPoints(const std::vector<CORVAPt>& from, std::vector<CORVAPt>& into, Map map)
{
    // The callers clear the copy first, so resize creates fresh default records; records left from
    // an earlier fill would keep their colour and tag.
    into.resize(from.size());
    const size_t n = from.size();
    for (size_t i = 0; i < n; ++i) {
        const CORVAPt& p = from[i];
        CORVAPt& o = into[i];
        map(p, o);
        o.nx = p.nx;
        o.ny = p.ny;
        o.nz = p.nz;
    }
}

template <class Map>
void RebuildMesh(const CObjTriMesh& source, CObjTriMesh& copy, Map map)
{
    // Source and copy must be different objects, as this would empty the source before it is read.
    copy.Clear();
    copy.ReserveTrianglesAndPoints(source.GetNumTriangles(), source.GetNumPoints());
    RebuildPoints(source.m_vPoints, copy.m_vPoints, map);
    copy.m_vTriangles.assign(source.m_vTriangles.begin(), source.m_vTriangles.end());
    // Has to follow the refill, since GetExtent takes the copy's stored box.
    copy.ComputeBoundingBox();
}

template <class Map>
void RebuildCloud(const CObjPtCloud& source, CObjPtCloud& copy, Map map)
{
    copy.Clear();
    copy.ReservePoints(source.GetNumPoints());
    RebuildPoints(source.m_vPoints, copy.m_vPoints, map);
    // Taken again at each rebuild, so the copy follows a flag that changed on the source after
    // Start.
    copy.m_bHasNormals = source.m_bHasNormals;
    copy.ComputeBoundingBox();
}

// Scales about the fixed point q: with q 1 and s 3, a coordinate of 5 goes to 1 + 4 * 3 = 13. A
// factor of 1 keeps the size, 0 flattens the axis onto q, and a negative one mirrors it.
struct ScaleMap {
    float s[3], q[3];
    void operator()(const CORVAPt& p, CORVAPt& o) const
    {
        o.x = q[0] + (p.x - q[0]) * s[0];
        o.y = q[1] + (p.y - q[1]) * s[1];
        o.z = q[2] + (p.z - q[2]) * s[2];
    }
};

struct TranslateMap {
    float t[3];
    void operator()(const CORVAPt& p, CORVAPt& o) const
    {
        o.x = p.x + t[0];
        o.y = p.y + t[1];
        o.z = p.z + t[2];
    }
};

}   // namespace

void ScaleInto(const CObjTriMesh& source, CObjTriMesh& copy, const float s[3], const float q[3])
{
    RebuildMesh(source, copy, ScaleMap{{s[0], s[1], s[2]}, {q[0], q[1], q[2]}});
}

void ScaleInto(const CObjPtCloud& source, CObjPtCloud& copy, const float s[3], const float q[3])
{
    RebuildCloud(source, copy, ScaleMap{{s[0], s[1], s[2]}, {q[0], q[1], q[2]}});
}

// Offsets do not add up over repeated calls, because each starts from the source: x = 10 with t =
// 2 and then t = 3 gives 12 and then 13.
void TranslateInto(const CObjTriMesh& source, CObjTriMesh& copy, const float t[3])
{
    RebuildMesh(source, copy, TranslateMap{{t[0], t[1], t[2]}});
}

void TranslateInto(const CObjPtCloud& source, CObjPtCloud& copy, const float t[3])
{
    RebuildCloud(source, copy, TranslateMap{{t[0], t[1], t[2]}});
}

}   // namespace orvena::document::tools
