#pragma once
// The parallel forms of the part labelling and the part copy of the mesh
// function class (CORVAMeshFunc_ConnectedParts.cpp). Each gives exactly the
// result of the serial flood and copy, for any thread count, or declines (and
// changes nothing) where it cannot; the caller then runs the serial form.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

class CObjTriMesh;
class CORVAMeshEdges;

namespace orvena::mesh {

// Asks the system for transparent huge pages under fresh, still untouched
// storage of at least 8 MB (a vector just reserved): the first touch then
// faults once per 2 MB instead of once per 4 kB, which for the copy of a
// large part otherwise costs more than the copy itself. Smaller storage and
// a refusal by the system change nothing.
void AdviseHugePages(const void* data, size_t bytes);

// Writes one byte into each page of fresh, still untouched storage (a vector
// just reserved, its elements not yet made), so that the system maps the
// pages on the threads that write them and they share the faults; the later
// one-thread resize then takes none. TouchPages runs its own team of
// `threads` threads (none for one thread); TouchPageShare is thread
// `t`'s share in a team of `team` already running. The shares are
// contiguous runs of whole 2 MB spans of the address space where the
// storage is large enough for AdviseHugePages (8 MB), so that no two
// threads fault in the same huge page, of 4 kB pages elsewhere; the
// team's shares together touch every page the storage overlaps, and
// nothing outside it. Results never depend on either.
void TouchPages(void* data, size_t bytes, int threads);
void TouchPageShare(void* data, size_t bytes, int t, int team);
// (The block loops that count their items, sum the counts and place each
// block's items into its slots share one step, in core/BlockSlots.h, so that
// the object layer's loops can take it too.)

// Threads of the part loops over a mesh of `triangles` triangles (1 below
// the size where a second thread pays).
int PartLoopThreads(size_t triangles);

// Lock-free union-find over indices, parent[x] = x at the start: a root is
// linked only below a smaller root, so every set ends with its lowest index
// as root. Threads may unite and find at once.
int32_t FindPartRoot(int32_t* parent, int32_t x);
void UniteParts(int32_t* parent, int32_t a, int32_t b);

// Tags every triangle with the label of its edge-connected part, parts
// numbered 0, 1, ... in the order of their lowest triangle index, and
// returns their number. Declines with -1, tags untouched, when the
// neighbour table is not symmetric (an edge of more than two triangles),
// where the flood from the lowest seed is not the same as plain
// connectivity. edges must be the mesh's current adjacency.
int32_t LabelPartsParallel(CObjTriMesh& mesh, const CORVAMeshEdges& edges, int threads);

// For a mesh whose triangle tags are part labels 0 .. labels - 1: fills the
// empty meshes of `parts` (one per label) with their triangles in source
// order (tag = source index) and their own points (whole copies, numbered in
// order of first use, tag = own index); leaves the source's triangle tags 0
// and point tags -1. Declines with false, nothing changed, when the labels
// are too many for the per-thread tables. edges must be current.
bool CopyPartsParallel(CObjTriMesh& source, const CORVAMeshEdges& edges, int32_t labels,
                       std::vector<std::unique_ptr<CObjTriMesh>>& parts, int threads);

}   // namespace orvena::mesh
