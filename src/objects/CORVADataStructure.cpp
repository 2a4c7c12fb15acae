/*
 * Keeps the chain of scene objects: appends at the tail, unlinks by id, hands out ids and
 * searches. Head, tail and count must agree with the links, so AppendObject, RemoveById and
 * DeleteAll update them together. AddObject goes through AppendObject and moves the id counter on,
 * while AppendObject alone leaves the counter as it is; after appending objects with ids of their
 * own, UpdateNextId must run before the next AddObject, or ids can repeat. Apart from
 * FindLastByName, the searches hand a test to FindFirst or Collect.
 */
#include "objects/CORVADataStructure.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "core/CORVAString.h"
#include "objects/CORVAObject.h"

namespace {

template <typename Pred>
CORVAObject* FindFirst(CORVAObject* head, Pred pred)
{
    for (CORVAObject* p = head; p; p = p->GetNext())
        if (pred(*p))
            return p;
    return nullptr;
}

template <typename Pred>
void Collect(CORVAObject* head, Pred pred, std::vector<CORVAObject*>& out)
{
    for (CORVAObject* p = head; p; p = p->GetNext())
        if (pred(*p))
            out.push_back(p);
}

bool Unlocked(const CORVAObject& o) { return o.m_nLockFlag == 0; }

}   // namespace

CORVADataStructure::~CORVADataStructure() { DeleteAll(); }

void CORVADataStructure::AddObject(CORVAObject* object)
{
    if (!object)
        return;
    constexpr int32_t Last = std::numeric_limits<int32_t>::max();
    // The list is searched only once the counter has reached the limit, so ordinary adding needs
    // no walk.
    const int32_t id = m_nNextId == Last && FindById(Last) ? SmallestFreeId() : m_nNextId;
    object->SetId(id);
    object->SetMosaicIndex(id);
    AppendObject(object);
    if (m_nNextId < Last)
        ++m_nNextId;
}

int32_t CORVADataStructure::SmallestFreeId() const
{
    std::vector<int32_t> ids;
    ids.reserve(static_cast<size_t>(m_nCount));
    for (CORVAObject* p = m_pHead; p; p = p->GetNext())
        if (p->GetId() >= 0)
            ids.push_back(p->GetId());
    // Sorting lets one pass match the ids against a rising candidate. Ids 0, 1, 1, 3 raise it to
    // 2, the second 1 is passed over, and 3 ends the search with 2 free.
    std::sort(ids.begin(), ids.end());
    int32_t free = 0;
    for (int32_t id : ids) {
        if (id > free)
            break;
        if (id == free)
            ++free;   // fewer objects than ids: never past the largest int32
    }
    return free;
}

void CORVADataStructure::AppendObject(CORVAObject* object)
{
    if (!object)
        return;
    // A link left from an earlier list would let walks run on past the new tail.
    object->SetNext(nullptr);
    if (m_pTail)
        m_pTail->SetNext(object);
    else
        m_pHead = object;
    m_pTail = object;
    ++m_nCount;
}

CORVAObject* CORVADataStructure::RemoveById(int id)
{
    CORVAObject* prev = nullptr;
    for (CORVAObject* p = m_pHead; p; prev = p, p = p->GetNext()) {
        if (p->GetId() != id)
            continue;
        CORVAObject* next = p->GetNext();
        if (prev)
            prev->SetNext(next);
        else
            m_pHead = next;
        // Without this the next append would write its link into the removed object. The tail
        // becomes null when the list is now empty.
        if (m_pTail == p)
            m_pTail = prev;
        // Cut off from the chain, the object now belongs to the caller, who must delete it or
        // append it again.
        p->SetNext(nullptr);
        --m_nCount;
        return p;
    }
    return nullptr;
}

// For an unknown id RemoveById returns null, and deleting null does nothing.
void CORVADataStructure::DeleteById(int id) { delete RemoveById(id); }

void CORVADataStructure::DeleteAll()
{
    CORVAObject* p = m_pHead;
    while (p) {
        // The link must be read before the delete, which ends the object holding it.
        CORVAObject* next = p->GetNext();
        delete p;
        p = next;
    }
    m_pHead = m_pTail = nullptr;
    m_nCount = 0;
    m_nNextId = 0;
}

void CORVADataStructure::UpdateNextId()
{
    // Held in 64 bits because one past the largest int32 would overflow; the result is capped
    // below. Ids 4, 9, 2 give 10, and negative ids have no effect.
    int64_t next = 0;
    for (CORVAObject* p = m_pHead; p; p = p->GetNext())
        if (p->GetId() >= next)
            next = static_cast<int64_t>(p->GetId()) + 1;
    m_nNextId = static_cast<int32_t>(std::min<int64_t>(next, std::numeric_limits<int32_t>::max()));
}

CORVAObject* CORVADataStructure::FindById(int id) const
{
    return FindFirst(m_pHead, [&](const CORVAObject& o) { return o.m_nId == id; });
}

CORVAObject* CORVADataStructure::FindByName(const std::string& name) const
{
    return FindFirst(m_pHead, [&](const CORVAObject& o) { return Unlocked(o) && o.m_strName == name; });
}

CORVAObject* CORVADataStructure::FindLastByName(const std::string& name) const
{
    // The chain runs forward only, so the walk goes to the end and keeps the latest match.
    CORVAObject* last = nullptr;
    for (CORVAObject* p = m_pHead; p; p = p->GetNext())
        if (Unlocked(*p) && p->m_strName == name)
            last = p;
    return last;
}

CORVAObject* CORVADataStructure::FindByStatus(const std::string& status) const
{
    return FindFirst(m_pHead, [&](const CORVAObject& o) { return Unlocked(o) && o.m_strStatus == status; });
}

CORVAObject* CORVADataStructure::FindByNameAndTag(const std::string& name, const std::string& tag) const
{
    return FindFirst(m_pHead,
                     [&](const CORVAObject& o) { return Unlocked(o) && o.m_strName == name && o.m_strTag == tag; });
}

CORVAObject* CORVADataStructure::FindByNameAndTagIncludingLocked(const std::string& name, const std::string& tag) const
{
    return FindFirst(m_pHead, [&](const CORVAObject& o) { return o.m_strName == name && o.m_strTag == tag; });
}

CORVAObject* CORVADataStructure::FindByNameAndStatus(const std::string& name, const std::string& status) const
{
    return FindFirst(m_pHead, [&](const CORVAObject& o) {
        return Unlocked(o) && o.m_strStatus == status && o.m_strName == name;
    });
}

void CORVADataStructure::CollectByName(const std::string& name, std::vector<CORVAObject*>& out) const
{
    Collect(
        m_pHead, [&](const CORVAObject& o) { return Unlocked(o) && o.m_strName == name; }, out);
}

void CORVADataStructure::CollectByNameIncludingLocked(const std::string& name, std::vector<CORVAObject*>& out) const
{
    Collect(
        m_pHead, [&](const CORVAObject& o) { return o.m_strName == name; }, out);
}

void CORVADataStructure::CollectByStatus(const std::string& status, std::vector<CORVAObject*>& out) const
{
    Collect(
        m_pHead, [&](const CORVAObject& o) { return Unlocked(o) && o.m_strStatus == status; }, out);
}

void CORVADataStructure::CollectByNameAndStatus(const std::string& name, const std::string& status,
                                                std::vector<CORVAObject*>& out) const
{
    Collect(
        m_pHead, [&](const CORVAObject& o) { return Unlocked(o) && o.m_strName == name && o.m_strStatus == status; },
        out);
}

void CORVADataStructure::MakeDisplayNamesUnique()
{
    for (CORVAObject* p = m_pHead; p; p = p->GetNext()) {
        // The inner walk starts at the head again because a new text may coincide with an object
        // before p. If display names follow the status, three objects with "Imported" become
        // "Imported", "Imported_2", "Imported_2" in the first outer round, and the second round
        // turns the last into "Imported_3".
        for (CORVAObject* q = m_pHead; q; q = q->GetNext()) {
            if (q == p || p->GetDisplayName() != q->GetDisplayName())
                continue;
            const std::string s = p->GetStatus();
            // Only the part after the last underscore is counted on: "Scan_1_7" becomes
            // "Scan_1_8".
            const size_t underscore = s.rfind('_');
            std::string renamed;
            if (underscore == std::string::npos) {
                renamed = s + "_2";
            } else {
                // A suffix that is not a number counts as 1, so it becomes "_2".
                int number = 1;
                // Reading stops at the first character that is not a digit, so "Scan_7b" also
                // becomes "Scan_8".
                if (std::sscanf(s.c_str() + underscore + 1, "%d", &number) != 1)
                    number = 1;
                // Counting past the largest int would overflow; stay there.
                if (number < 2147483647)
                    ++number;
                renamed = s.substr(0, underscore) + StrPrintf("_%d", number);
            }
            q->SetStatus(renamed);
        }
    }
}
