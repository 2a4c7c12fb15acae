#pragma once
// The store through which tools hand results to each other, held by the
// application object.
//
// User-interface thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/CORVABase.h"

// A curve record of the preparation-line tracking: a part of a tracked line
// with its points. The store owns the record and the record its cloud (a
// point cloud, held through its base so that the core needs no object
// classes; users cast).
struct SharedTrackPart {
    // The constructor sets the four links to -1.
    SharedTrackPart();
    int32_t id = 0;
    int32_t kind = 0;
    float value = 0.0f;
    std::unique_ptr<CORVABase> cloud;
    int32_t keep = 0;
    int32_t pre;
    int32_t post;
    int32_t pt;
    int32_t seg;
};

// Sets the four link fields of the record to -1 and returns it.
SharedTrackPart& ResetTrackPartLinks(SharedTrackPart& part);

class CSharedData {
public:
    virtual ~CSharedData() = default;

    // Deletes every curve record with its cloud; the value list stays.
    void Clear() { m_vTrackParts.clear(); }

    // The insertion frame of the manual insertion-direction tool, row by row:
    // x axis, y axis and insertion direction. The tool writes it when it is
    // accepted; the tray wizard turns its stored view to it on the hand-back.
    float m_fManualInsertionRotation[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
    // The curve records of the last preparation-line tracking, owned.
    std::vector<std::unique_ptr<SharedTrackPart>> m_vTrackParts;
    // Values handed along with them.
    std::vector<int32_t> m_vValues;
};
