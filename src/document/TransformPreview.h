#pragma once
// What the three transform tools (rotation, scaling, translation) share: the
// source objects' saved colours, their dimming while the preview is on, one
// private copy per point cloud (kind 1) or triangle mesh (kind 2) of the
// tool's object list, drawing the copies in their sources' colours, the
// zoom-to-fit box, and handing the copies to the document in one undo step.
//
// Index i of the saved colours and of the copies belongs to object i of the
// list; objects of other kinds get an empty copy slot. The copies belong to
// this record until Commit hands them to the document.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CORVADoc;
class CORVAObject;
class CObjPtCloud;
class CObjTriMesh;

namespace orvena::document::tools {

class TransformPreview {
public:
    // Halves each of the three 8-bit channels of an object colour word and
    // clears the top byte.
    static uint32_t DimColour(uint32_t colour);

    // Saves and dims the colours of the objects, and makes one empty copy
    // for each cloud and mesh with its source's display mode (and, for a
    // cloud, its normals flag, so that a shaded cloud stays shaded).
    void Start(const std::vector<CORVAObject*>& objects);
    // Preview switched on: the saved colours become the objects' current
    // ones, and the objects are dimmed again.
    void Redim(const std::vector<CORVAObject*>& objects);
    // Every object gets its saved colour back (one per saved colour).
    void RestoreColours(const std::vector<CORVAObject*>& objects) const;
    void DeleteCopies();
    // The tool's "Preview" box went from `previous` to `on` (1 or 0): dims
    // the objects again when it comes on, gives their colours back when it
    // goes off; the saved colours are refilled only on a real change, so that
    // they never take the dimmed colours. Returns on.
    int Switch(const std::vector<CORVAObject*>& objects, int previous, int on);
    // Cancel: every object gets its saved colour back and the copies go.
    void Discard(const std::vector<CORVAObject*>& objects);

    // The copy of object i, or null (other kinds, or after Commit and DeleteCopies).
    CORVAObject* Copy(size_t i) const { return i < m_Copies.size() ? m_Copies[i].get() : nullptr; }
    size_t CopyCount() const { return m_Copies.size(); }
    uint32_t SavedColour(size_t i) const { return m_SavedColours[i]; }
    const std::vector<uint32_t>& SavedColours() const { return m_SavedColours; }

    // Draws each copy in its source's saved colour, with the current GL
    // context (the painting view's).
    void Draw() const;
    // The union of the boxes of the listed objects and of the copies that
    // hold points; false for an empty list.
    bool GetExtent(const std::vector<CORVAObject*>& objects, float& xMin, float& xMax, float& yMin, float& yMax,
                   float& zMin, float& zMax) const;
    // Starts the undo step `label` and adds each copy as the successor of its
    // source (kept beside it when keepOldData is 1) with the status text;
    // copy and source get the saved colour, and so does every listed object
    // without a copy.
    void Commit(CORVADoc& doc, const std::vector<CORVAObject*>& objects, const std::string& label,
                const std::string& status, int keepOldData);

private:
    std::vector<uint32_t> m_SavedColours;
    std::vector<std::unique_ptr<CORVAObject>> m_Copies;
};

// The copies of the scaling and translation tools: the copy is emptied and
// refilled with one new point per source point at q + (p - q)·s component
// by component (ScaleInto) or at p + t (TranslateInto), each with the source
// point's normal, CORVAPt's default colour and tag 0; a mesh copy then takes
// every source triangle unchanged, a cloud copy the source's normals flag.
// The copy's bounding box is recomputed.
void ScaleInto(const CObjTriMesh& source, CObjTriMesh& copy, const float s[3], const float q[3]);
void ScaleInto(const CObjPtCloud& source, CObjPtCloud& copy, const float s[3], const float q[3]);
void TranslateInto(const CObjTriMesh& source, CObjTriMesh& copy, const float t[3]);
void TranslateInto(const CObjPtCloud& source, CObjPtCloud& copy, const float t[3]);

}   // namespace orvena::document::tools
