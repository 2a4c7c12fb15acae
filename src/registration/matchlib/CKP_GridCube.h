#pragma once
// Node of the marching-cube lattice: its indices, the signed distance at it,
// the queued mark of the marching pass and the next node of its hash chain.
// The grid hash table owns the nodes; the work queue only refers to them.

#include <cstdint>

class CKP_GridCube {
public:
    CKP_GridCube(int32_t ci, int32_t cj, int32_t ck, float v) : i(ci), j(cj), k(ck), value(v) {}
    virtual ~CKP_GridCube() {}
    CKP_GridCube(const CKP_GridCube&) = delete;
    CKP_GridCube& operator=(const CKP_GridCube&) = delete;

    void GetIndices(int32_t& ci, int32_t& cj, int32_t& ck) const
    {
        ci = i;
        cj = j;
        ck = k;
    }

    int32_t i, j, k;
    float value;
    uint8_t queued = 0;
    CKP_GridCube* next = nullptr;
};
