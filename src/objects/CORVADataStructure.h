#pragma once
// The document's list of scene objects: a singly linked chain through each
// object's next pointer, owning every object in it. Ids are handed out in
// adding order from 0 and never reused while the list lives, except after
// DeleteAll. Searches compare texts exactly and walk from head to tail; most
// of them skip objects whose lock flag is set (a tool is working on them).
//
// User-interface thread only.

#include <cstdint>
#include <string>
#include <vector>

class CORVAObject;

class CORVADataStructure {
public:
    // The ids a file may give its objects: 0 to MaxStoredId. The ids above
    // are left for the objects made after such a file was read, so that
    // counting on from the largest stored id never runs out of the range.
    static constexpr int32_t MaxStoredId = 0x3FFFFFFF;

    CORVADataStructure() = default;
    // Deletes every object.
    virtual ~CORVADataStructure();
    CORVADataStructure(const CORVADataStructure&) = delete;
    CORVADataStructure& operator=(const CORVADataStructure&) = delete;

    // ---- building and removing ---------------------------------------------------

    // Gives the object the next id (also as its mosaic index) and appends it;
    // null does nothing. Once the next id has reached the largest int32 it
    // stays there: that id is handed out while it is free, and after it the
    // smallest id no object holds, so an id never wraps around.
    void AddObject(CORVAObject* object);
    // Appends keeping the object's id and mosaic index (workspace readers,
    // undo); null does nothing.
    void AppendObject(CORVAObject* object);
    // Unlinks the first object with the id and hands it back, or null.
    CORVAObject* RemoveById(int id);
    // RemoveById, then deletes the object.
    void DeleteById(int id);
    // Deletes every object; ids start again at 0.
    void DeleteAll();
    // Next id = one more than the largest id in the list (0 when empty), at
    // most the largest int32.
    void UpdateNextId();

    // ---- iteration -------------------------------------------------------------------

    int GetCount() const { return m_nCount; }
    CORVAObject* GetFirst() const { return m_pHead; }
    CORVAObject* GetLast() const { return m_pTail; }
    int GetNextId() const { return m_nNextId; }

    // ---- searches ----------------------------------------------------------------------

    CORVAObject* FindById(int id) const;
    CORVAObject* FindByName(const std::string& name) const;
    CORVAObject* FindLastByName(const std::string& name) const;
    CORVAObject* FindByStatus(const std::string& status) const;
    CORVAObject* FindByNameAndTag(const std::string& name, const std::string& tag) const;
    CORVAObject* FindByNameAndTagIncludingLocked(const std::string& name, const std::string& tag) const;
    CORVAObject* FindByNameAndStatus(const std::string& name, const std::string& status) const;
    // The collecting searches append to the caller's vector, in list order.
    void CollectByName(const std::string& name, std::vector<CORVAObject*>& out) const;
    void CollectByNameIncludingLocked(const std::string& name, std::vector<CORVAObject*>& out) const;
    void CollectByStatus(const std::string& status, std::vector<CORVAObject*>& out) const;
    void CollectByNameAndStatus(const std::string& name, const std::string& status,
                                std::vector<CORVAObject*>& out) const;

    // ---- transparent pass (CORVADataStructure_Transparent.cpp) -------------------------

    // One triangle of an object in display mode 11, with its depth along the
    // view direction.
    struct TransparentRecord {
        int32_t id;         // the object's id
        int32_t triangle;   // index in the object's (or its reduced copy's) triangle vector
        float key;          // (centroid - reference point) · direction
    };
    // Gathers the triangles of every visible, unlocked mesh (its reduced copy
    // when it has one) and plane in display mode 11 whose id is not
    // excludedId, and sorts them by ascending key, ties by id and triangle.
    // With the views' direction (view centre toward the eye) this runs from
    // the farthest triangle to the nearest. Returns the number of records.
    int CollectTransparentTriangles(const float* refPoint, const float* direction, int excludedId);
    // Draws the records, back to front with blending, on the current context.
    // Records of objects deleted since they were collected are skipped.
    void DrawTransparentTriangles();
    const std::vector<TransparentRecord>& GetTransparentRecords() const { return m_vTransparentRecords; }

    // Gives objects whose display names coincide distinct status texts
    // ("Imported", "Imported_2", "Imported_3", ...).
    void MakeDisplayNamesUnique();

protected:
    // The smallest non-negative id that no object holds.
    int32_t SmallestFreeId() const;

    CORVAObject* m_pHead = nullptr;
    CORVAObject* m_pTail = nullptr;
    int32_t m_nCount = 0;
    int32_t m_nNextId = 0;
    // Rebuilt at every frame that draws transparent objects; stale between frames.
    std::vector<TransparentRecord> m_vTransparentRecords;
};
