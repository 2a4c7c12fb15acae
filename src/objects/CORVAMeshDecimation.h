#pragma once
// The mesh reducer as the scene objects call it: meshes build their reduced
// drawing copy through Decimate. The reduction itself lives in the mesh
// library, which installs it here (SetImplementation); while none is
// installed Decimate logs so and fails with -1, and meshes simply draw without
// a reduced copy.

#include <cstdint>
#include <functional>

#include "core/CORVABase.h"

class CObjTriMesh;

class CORVAMeshDecimation : public CORVABase {
public:
    static constexpr int Success = 0;
    static constexpr int Failed = -1;
    static constexpr int Cancelled = -2;

    // The reduction behind Decimate: the reducer object, then Decimate's
    // arguments in order. Returns 0, -1 on an error, -2 when cancelled.
    using Implementation =
        std::function<int(CORVAMeshDecimation& reducer, const CObjTriMesh& source, float toleranceMm, int flag,
                          int passLimit, float maxEdgeLengthMm, uint8_t options, CObjTriMesh& output)>;

    // Created on the stack for one reduction; uses one thread per processor.
    CORVAMeshDecimation();
    ~CORVAMeshDecimation() override;

    // Assigns the source to the output and reduces the output to the
    // tolerance (millimetres) in at most passLimit passes (0 or less means
    // 3); maxEdgeLengthMm -1 for no limit; flag and options 0. Removes the
    // collapsed triangles, recomputes the output's vertex normals and logs its
    // counts. The source is not changed. 0 on success, -1 on an error (also
    // when no reducer is installed), -2 when the user cancelled.
    int Decimate(const CObjTriMesh& source, float toleranceMm, int flag, int passLimit, float maxEdgeLengthMm,
                 uint8_t options, CObjTriMesh& output);

    // Installs the reduction (an empty function removes it). Thread-safe;
    // usually called once at start-up by the mesh library.
    static void SetImplementation(Implementation implementation);
    static bool HasImplementation();

    int m_nThreads;
};
