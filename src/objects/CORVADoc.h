#pragma once
// The document: the one object list of the program and the state that tools
// and jobs share with it. This library implements what the scene objects
// need (object list, busy flag, mosaic flags, AddObject, AppendObject); the
// document library adds the rest of the class in its own CORVADoc_*.cpp files.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "objects/CORVADataStructure.h"
#include "objects/CORVAUndoSink.h"

class CORVAObject;

class CORVADoc {
public:
    // Constructs the empty object list and makes the core's job window able
    // to set the busy flag.
    CORVADoc();
    virtual ~CORVADoc();
    CORVADoc(const CORVADoc&) = delete;
    CORVADoc& operator=(const CORVADoc&) = delete;

    // Adds `object` to the list (next id, mosaic index = id) and makes it
    // visible. With a source, the object takes over the source's name and
    // status text, and when both are of one kind its colour, display mode and
    // draw flags; in any case its mosaic index, point size, attached integers
    // and parameter record. The new id then goes to the undo step, and unless
    // keepSource is 1 the source leaves the list into the undo step.
    void AddObject(CORVAObject* source, CORVAObject* object, int keepSource);
    // Appends an object keeping its id (workspace readers, undo), then sets
    // the mosaic flag of every point cloud (kinds 1 and 17) to the clouds'
    // mosaic switch.
    void AppendObject(CORVAObject* object);

    CORVADataStructure& GetObjects() { return m_Objects; }
    const CORVADataStructure& GetObjects() const { return m_Objects; }

    // The undo step AddObject reports to; not owned. Without one, sources
    // taken out of the list are kept by the document until it is destroyed.
    void SetUndoSink(CORVAUndoSink* sink) { m_pUndoSink = sink; }
    CORVAUndoSink* GetUndoSink() const { return m_pUndoSink; }
    const std::vector<std::unique_ptr<CORVAObject>>& GetRemovedObjects() const { return m_RemovedObjects; }

    // Mosaic switches by object category (1 = the views colour the objects
    // with the palette colour of their mosaic index).
    int32_t m_nMosaicClouds = 0;     // kinds 17 and 1
    int32_t m_nMosaicMeshes = 0;     // kinds 2, 15 and 0
    int32_t m_nMosaicCurves = 0;     // kinds 5, 8, 9 and 6
    int32_t m_nMosaicSurfaces = 0;   // kinds 3, 4, 7, 11, 12, 10 and 13

    CORVADataStructure m_Objects;

    // 1 while a tool dialog or a timer-driven job owns the document.
    int32_t m_nBusy = 0;

protected:
    CORVAUndoSink* m_pUndoSink = nullptr;
    std::vector<std::unique_ptr<CORVAObject>> m_RemovedObjects;
};
