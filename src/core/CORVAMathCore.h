#pragma once
// Stateless 3-vector geometry shared by every subsystem.
//
// Conventions all members share:
// - A point or vector is three consecutive floats (x, y, z) passed by address;
//   members ending in "Double" take three doubles. 2D members take (x, y).
// - 3x3 rotation matrices are nine values row by row (element (i, j) at 3i + j)
//   acting on column vectors; a rigid transform maps p to R·p + t.
// - Angles in radians, except the outputs of DirectionToAngles (degrees).
// - int status: 0 success, -1 failure; bool: true for success or hit;
//   intersections that can find several points return their count. A failing
//   member leaves its outputs unwritten unless its comment says otherwise.
// - Triangle location codes: 0 inside, 1 on AB, 2 on BC, 3 on CA,
//   4 at A, 5 at B, 6 at C.
// Safe to call from many threads at once: no member touches any state.

class CORVAMathCore {
public:
    // Triangle location codes.
    enum : int {
        LocInside = 0,
        LocEdgeAB = 1,
        LocEdgeBC = 2,
        LocEdgeCA = 3,
        LocCornerA = 4,
        LocCornerB = 5,
        LocCornerC = 6,
    };

    CORVAMathCore() {}
    virtual ~CORVAMathCore() {}

    // ---- vectors, angles, triangle measures, rotations, transforms --------
    // (CORVAMathCore.cpp)
    // BEGIN-REGION basics
    // END-REGION basics

    // ---- projections and distances ----------------------------------------
    // (CORVAMathCore_Distances.cpp)
    // BEGIN-REGION distances
    // END-REGION distances

    // ---- intersections and 2D tests -----------------------------------------
    // (CORVAMathCore_Intersections.cpp)
    // BEGIN-REGION intersections
    // END-REGION intersections
};
