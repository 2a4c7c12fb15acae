#include "objects/document/ObjectTags.h"

#include <cstdio>

#include "objects/CORVADataStructure.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"
#include "platform/Services.h"

namespace {

bool TagTaken(const CORVADoc* doc, std::initializer_list<const CORVAObject*> alsoTaken, const std::string& tag)
{
    for (const CORVAObject* held : alsoTaken)
        if (held && held->GetTag() == tag)
            return true;
    if (!doc)
        return false;
    for (const CORVAObject* p = doc->GetObjects().GetFirst(); p; p = p->GetNext())
        if (p->GetTag() == tag)
            return true;
    // An object the undo step holds comes back with its tag on Undo.
    for (const CORVAObject* removed : doc->m_Undo.GetRemovedObjects())
        if (removed && removed->GetTag() == tag)
            return true;
    return false;
}

}   // namespace

std::string NextFreeTag(const CORVADoc* doc, std::initializer_list<const CORVAObject*> alsoTaken)
{
    // Two groups made within one second would share the time's tag and then
    // take each other's members: the next free number keeps them apart.
    unsigned long stamp = static_cast<unsigned long>(orvena::platform::Clock().Now());
    for (;;) {
        char text[32];
        std::snprintf(text, sizeof text, "%lu_tag", stamp);
        if (!TagTaken(doc, alsoTaken, text))
            return text;
        ++stamp;
    }
}
