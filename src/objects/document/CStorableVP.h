#pragma once
// Viewpoint record: the camera of a view as the views keep it for Store and
// Restore Viewport and as workspace files store it. The three vectors are unit
// vectors in world coordinates; the centres are in millimetres.
//
// Workspace layout (76 bytes, little-endian): a reserved int32, then the
// fields below in declaration order, floats as 4 bytes, the stored flag as an
// int32.

#include <cstdint>

class CStorableVP {
public:
    CStorableVP() = default;
    CStorableVP(const CStorableVP&) = default;
    CStorableVP& operator=(const CStorableVP&) = default;
    virtual ~CStorableVP();

    float m_fRight[3] = {1.0f, 0.0f, 0.0f};
    float m_fUp[3] = {0.0f, 1.0f, 0.0f};
    float m_fTowardEye[3] = {0.0f, 0.0f, 1.0f};
    float m_fZoom = 1.0f;
    float m_fSceneRadius = 1.0f;
    float m_fViewCenter[3] = {0.0f, 0.0f, 0.0f};
    float m_fRotationCenter[3] = {0.0f, 0.0f, 0.0f};
    // 1 once the view's Store Viewport command filled the record.
    int32_t m_nStored = 0;
};

// A view whose camera can be taken into and set from a viewpoint record. The
// application's views implement it; code that holds a CORVAView reaches it
// with a dynamic_cast, and a view without it has no camera to store.
class CViewpointAccess {
public:
    virtual ~CViewpointAccess();
    // Copies the camera into the record; the stored flag is not touched.
    virtual void GetViewpoint(CStorableVP& viewpoint) = 0;
    // Applies the record's camera (repairing a degenerate one); the stored
    // flag is not read.
    virtual void SetViewpoint(const CStorableVP& viewpoint) = 0;
};
