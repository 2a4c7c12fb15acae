// The object and display commands: visibility, display modes, colour, point
// size and export of the primary selection. Every case works on the whole
// selection in its order, makes one call per object (or one call with the
// selection), and leaves, so that the views are redrawn.

#include <string>
#include <utility>

#include "document/CORVAExportData.h"
#include "document/CaseRecords.h"
#include "document/cases/BuiltInCases.h"
#include "objects/CORVAObject.h"
#include "objects/document/CORVADoc.h"

namespace orvena::document::cases {

namespace {

CommandCase DisplayRecord(int id, std::string call) { return CallRecord(id, "display", std::move(call)); }

// Kind and present state are not looked at: an object already shown, or
// already in the mode, gets the same value again.
struct PerObject {
    int id;
    const char* method;   // "SetVisible", "SetDisplayMode"
    void (CORVAObject::*set)(int);
    int value;
};

}   // namespace

void AddDisplayCases(CaseList& list)
{
    const PerObject perObject[] = {
        {33042, "SetVisible", &CORVAObject::SetVisible, 1},            // "Show"
        {33043, "SetVisible", &CORVAObject::SetVisible, 0},            // "Hide"
        {33047, "SetDisplayMode", &CORVAObject::SetDisplayMode, 3},    // clouds as points
        {33048, "SetDisplayMode", &CORVAObject::SetDisplayMode, 5},    // clouds as lines
        {33050, "SetDisplayMode", &CORVAObject::SetDisplayMode, 3},    // meshes as points
        {33051, "SetDisplayMode", &CORVAObject::SetDisplayMode, 4},    // meshes as wireframe
        {33054, "SetDisplayMode", &CORVAObject::SetDisplayMode, 6},    // "Flat-Shaded"
        {33055, "SetDisplayMode", &CORVAObject::SetDisplayMode, 12},   // "Gouraud-Shaded"
        {33056, "SetDisplayMode", &CORVAObject::SetDisplayMode, 11},   // "Transparent"
        {33063, "SetDisplayMode", &CORVAObject::SetDisplayMode, 13},   // surfaces as wireframe
        {33064, "SetDisplayMode", &CORVAObject::SetDisplayMode, 6},    // surfaces shaded
        {33215, "SetDisplayMode", &CORVAObject::SetDisplayMode, 14},   // "Flat - Wireframe"
        {33518, "SetDisplayMode", &CORVAObject::SetDisplayMode, 15},   // "Points And Lines"
        {33546, "SetDisplayMode", &CORVAObject::SetDisplayMode, 6},    // clouds shaded
        {33554, "SetDisplayMode", &CORVAObject::SetDisplayMode, 11},
    };
    for (const PerObject& row : perObject) {
        const auto set = row.set;
        const int value = row.value;
        list.push_back({DisplayRecord(row.id, std::string("CORVAObject::") + row.method + " " + std::to_string(value)),
                        [set, value](CORVADoc& doc) {
                            for (CORVAObject* object : doc.m_Selection1)
                                if (object)
                                    (object->*set)(value);
                            return CaseEnd::Leave;
                        }});
    }

    list.push_back({DisplayRecord(33067, "CORVADoc::ChooseObjectsColor"), [](CORVADoc& doc) {
                        doc.ChooseObjectsColor(doc.m_Selection1);
                        return CaseEnd::Leave;
                    }});
    list.push_back({DisplayRecord(33068, "CORVADoc::ChooseObjectsPixelSize"), [](CORVADoc& doc) {
                        doc.ChooseObjectsPixelSize(doc.m_Selection1);
                        return CaseEnd::Leave;
                    }});
    list.push_back({DisplayRecord(32876, "CORVAExportData::ExportObjectsCommand"), [](CORVADoc& doc) {
                        CORVAExportData().ExportObjectsCommand(doc.m_Selection1);
                        return CaseEnd::Leave;
                    }});
}

}   // namespace orvena::document::cases
