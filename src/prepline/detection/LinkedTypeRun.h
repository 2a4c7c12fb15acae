#pragma once
// A cyclic run of curve slices of one type, as the curve-aligned inlay
// detection builds them and the sectional inlay tracker reads them.

#include <cstdint>

struct LinkedTypeRun {
    // First and last slice; `to` is smaller than `from` for a run that wraps
    // past the last slice. The run holds `count` slices from `from` on,
    // modulo the slice count.
    int32_t from = 0;
    int32_t to = 0;
    int32_t count = 0;
    // The slices' type: 1 raised (a plane run), 2 flat (a ridge run), -1 invalid.
    int32_t type = 0;
    // Index of the previous and of the next valid run in the run list; -1: none.
    int32_t pre = -1;
    int32_t post = -1;
};
