#pragma once
// The store through which tools hand results to each other, held by the
// application object.
//
// User-interface thread only.

class CSharedData {
public:
    virtual ~CSharedData() = default;

    // The insertion frame of the manual insertion-direction tool, row by row:
    // x axis, y axis and insertion direction. The tool writes it when it is
    // accepted; the tray wizard turns its stored view to it on the hand-back.
    float m_fManualInsertionRotation[9] = {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f};
};
