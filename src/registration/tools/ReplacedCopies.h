#pragma once
// Which document objects took the place of a list of objects after an
// operation that replaces objects by moved copies appended to the document
// (in the order of the list): take a snapshot before, then map the list. An
// object still in the document stays on the list; one that left it is
// followed by the next object that appeared since the snapshot.
//
// User-interface thread only.

#include <unordered_set>
#include <vector>

class CORVADoc;
class CORVAObject;

namespace orvena::registration {

class ReplacedCopies {
public:
    explicit ReplacedCopies(const CORVADoc* doc);
    // The list with each replaced object exchanged for its copy; an object
    // that left without a copy drops out.
    std::vector<CORVAObject*> Map(const std::vector<CORVAObject*>& objects) const;

private:
    const CORVADoc* m_pDoc;
    std::unordered_set<const CORVAObject*> m_Before;
};

}   // namespace orvena::registration
