/*
 * Remembers the document's object addresses at construction and later, in Map, fills the gaps of a
 * list with the newcomers by position alone, so the document must outlive this object.
 */
#include "registration/tools/ReplacedCopies.h"

#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace orvena::registration {

ReplacedCopies::ReplacedCopies(const CORVADoc* doc) : m_pDoc(doc)
{
    if (m_pDoc)
        for (CORVAObject* p = m_pDoc->m_Objects.GetFirst(); p; p = p->GetNext())
            m_Before.insert(p);
}

std::vector<CORVAObject*> ReplacedCopies::Map(const std::vector<CORVAObject*>& objects) const
{
    if (!m_pDoc)
        return objects;
    std::vector<CORVAObject*> added;
    for (CORVAObject* p = m_pDoc->m_Objects.GetFirst(); p; p = p->GetNext())
        if (!m_Before.count(p))
            added.push_back(p);
    std::vector<CORVAObject*> mapped;
    // Index of the next unused newcomer: for the list A, B, C with A and C gone and X, Y appended,
    // the result is X, B, Y.
    size_t next = 0;
    for (CORVAObject* object : objects) {
        if (object && m_Before.count(object) && m_pDoc->m_Objects.FindById(object->GetId()) == object)
            mapped.push_back(object);
        else if (next < added.size())
            mapped.push_back(added[next++]);
    }
    return mapped;
}

}   // namespace orvena::registration
