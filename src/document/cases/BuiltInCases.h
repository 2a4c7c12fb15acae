#pragma once
// The cases of the dispatcher's built-in table (the document's commands and
// those of the libraries below it), one file per command table. Each file
// adds its cases, records and handlers, to the list; the dispatcher binds
// them once, when it is first used. The libraries above the document bind
// their own cases at start-up with CORVADispatcher::Bind.

#include <initializer_list>
#include <string>
#include <vector>

#include "document/CORVADispatcher.h"
#include "document/CaseRecords.h"
#include "document/CommandCase.h"

class CORVAObject;

namespace orvena::document::cases {

struct Case {
    CommandCase record;
    CORVADispatcher::CaseHandler handler;
};
using CaseList = std::vector<Case>;

// Several calls on one algorithm class (SelectionCall), one row each.
template <class Algorithm>
struct SelectionCallRow {
    int id;
    const char* call;
    void (Algorithm::*method)(const std::vector<CORVAObject*>&);
};

template <class Algorithm>
void AddSelectionCalls(CaseList& list, const std::string& table,
                       std::initializer_list<SelectionCallRow<Algorithm>> rows)
{
    for (const SelectionCallRow<Algorithm>& row : rows)
        list.push_back({CallRecord(row.id, table, row.call), SelectionCall<Algorithm>(row.method)});
}

// Every file's cases, in this order.
void AddBuiltInCases(CaseList& list);

void AddDisplayCases(CaseList& list);        // DisplayCases.cpp: visibility, display modes, colour, export
void AddToolCases(CaseList& list);           // ToolCases.cpp: editing, measuring and inspection tools
void AddPrepLineCases(CaseList& list);       // PrepLineCases.cpp: preparation lines, curves and stumps
void AddCloudCases(CaseList& list);          // CloudCases.cpp: point clouds and feature detection
void AddFitCases(CaseList& list);            // FitCases.cpp: fitting
void AddRegistrationCases(CaseList& list);   // RegistrationCases.cpp: registration and CT
void AddMeshCases(CaseList& list);           // MeshCases.cpp: mesh utilities
void AddRepairCases(CaseList& list);         // RepairCases.cpp: mesh repair and editing
void AddSmoothingCases(CaseList& list);      // SmoothingCases.cpp: smoothing, decimation and refinement
void AddMeshingCases(CaseList& list);        // MeshingCases.cpp: meshing of clouds, curves and polygons

}   // namespace orvena::document::cases
