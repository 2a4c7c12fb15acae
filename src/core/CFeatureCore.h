#pragma once
// Data-less member of the edge-detection dialogs: they each hold one, and it
// carries no state or operations of its own.

class CFeatureCore {
public:
    CFeatureCore();
    virtual ~CFeatureCore();
};
