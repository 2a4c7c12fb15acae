#pragma once
// The re-meshing of the band where united meshes meet: the triangles around
// the seam vertices (vertex tag 0 or more) are cut out as a patch, smoothed
// on their own surface, decimated, and glued back into the hole by matching
// the patch's border to the hole's rim. The Boolean's own smoothing, the ring
// retention's seam band and the cast finaliser run it with their own
// parameters.

class CObjTriMesh;
class CORVAMonitor;

struct IntersectionPatchOptions {
    // Decimation of the patch: tolerance, feature cosine, minimal triangle
    // quality, boundary option and pass limit; the edge-length limit is the
    // mesh's average edge length.
    float reduceTolerance = 0.01f;
    float reduceFeatureCosine = 0.0f;
    float reduceMinQuality = 0.05f;
    int reduceBoundaryOption = 1;
    int reducePasses = 50;
    int smoothPasses = 10;
    // The patch's border vertices stay where they are while it is smoothed.
    bool keepPatchBorder = false;
    // No seam vertex means failure (-1) rather than an empty re-meshing.
    bool failWithoutSeam = false;
    // The holes left after gluing are filled (all of them, by area, no
    // border-point limit, merged at once).
    bool fillHoles = false;
    // New patch vertices carry their index in the mesh as their tag; without
    // it they keep the decimation's tags.
    bool tagNewVertices = false;
    // The closing line "Reducing intersection area, %d->%d tris" as the label
    // of a monitor stopwatch run over the whole step (else a plain log line).
    bool timed = false;
};

// 0, or -1 with the mesh unchanged (multiple edge in the patch, failed
// decimation, or no seam when that counts as failure). Vertex tags of the
// mesh are consumed; on success the triangle tags of the kept part are 0.
int ReduceIntersectionPatch(CObjTriMesh& mesh, const IntersectionPatchOptions& options, CORVAMonitor* monitor);

// Every hole of the mesh filled (measured by area, no size or border-point
// limit, each patch merged at once).
void FillEveryHole(CObjTriMesh& mesh);
