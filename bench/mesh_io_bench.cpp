// Mesh file input and output: a closed 2,000,000-triangle mesh written as
// binary STL, binary PLY, ASCII PLY and OBJ into /tmp, then read back by our
// readers and by assimp in the same run (the files are in the page cache). Prints MB/s of
// every read and write, the ratio to assimp, and the peak memory of each read
// against the size of the mesh it produces.
//
// Each read runs in a forked child of a small parent, so that its peak
// resident size (getrusage) is its own. Our readers give an indexed mesh with
// welded vertices, normals and bounding box (the STL reader also builds the
// adjacency); assimp reads with aiProcess_JoinIdenticalVertices to give an
// indexed mesh too, and without post-processing for the raw parse. The
// vertex counts are compared: assimp's joining keeps each corner's facet
// normal and so leaves an STL unwelded, which the bench reports.
//
//   mesh_io_bench [--triangles N] [--repeat R] [--folder F]

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "document/CORVAExportData.h"
#include "document/CORVAImportData.h"
#include "document/MeshFileSupport.h"
#include "document/MeshReadSupport.h"
#include "objects/CORVAMeshEdges.h"
#include "objects/CObjTriMesh.h"

#ifdef ORVENA_HAVE_ASSIMP
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include <assimp/Importer.hpp>
#endif

namespace {

struct Result {
    double seconds = -1.0;    // best of the repetitions
    double peakBytes = 0.0;   // peak resident size above the child's start
    double meshBytes = 0.0;   // storage of the mesh read
    long vertices = 0;        // vertices of the mesh read
    int ok = 0;
};

double Now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double MaxRssBytes()
{
    struct rusage ru {};
    getrusage(RUSAGE_SELF, &ru);
    return static_cast<double>(ru.ru_maxrss) * 1024.0;
}

// Runs `work` in a child process and hands its result back through a pipe.
Result InChild(const std::function<Result()>& work)
{
    int fd[2];
    if (pipe(fd) != 0)
        return {};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fd[0]);
        Result r = work();
        ssize_t put = write(fd[1], &r, sizeof r);
        (void)put;
        close(fd[1]);
        _exit(0);
    }
    close(fd[1]);
    Result r;
    if (read(fd[0], &r, sizeof r) != static_cast<ssize_t>(sizeof r))
        r = {};
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return r;
}

// A closed torus (major radius 30 mm, minor 10 mm) of nu x nv quads with a
// small deterministic ripple, so that coordinates are not short decimals.
CObjTriMesh MakeTorus(int nu, int nv)
{
    constexpr double pi = 3.14159265358979323846;
    CObjTriMesh mesh;
    mesh.m_vPoints.reserve(static_cast<size_t>(nu) * nv);
    mesh.m_vTriangles.reserve(2 * static_cast<size_t>(nu) * nv);
    for (int i = 0; i < nu; ++i) {
        const double u = 2 * pi * i / nu;
        for (int j = 0; j < nv; ++j) {
            const double v = 2 * pi * j / nv;
            const double r = 10.0 + 0.05 * std::sin(7 * u + 13 * v);
            CORVAPt p;
            p.x = static_cast<float>((30.0 + r * std::cos(v)) * std::cos(u));
            p.y = static_cast<float>((30.0 + r * std::cos(v)) * std::sin(u));
            p.z = static_cast<float>(r * std::sin(v));
            mesh.m_vPoints.push_back(p);
        }
    }
    auto at = [nu, nv](int i, int j) { return ((i + nu) % nu) * nv + (j + nv) % nv; };
    for (int i = 0; i < nu; ++i)
        for (int j = 0; j < nv; ++j) {
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j), at(i + 1, j + 1));
            mesh.m_vTriangles.emplace_back(at(i, j), at(i + 1, j + 1), at(i, j + 1));
        }
    mesh.UpdateNormals(false);
    mesh.ComputeBoundingBox();
    return mesh;
}

double MeshBytes(const CObjTriMesh& mesh)
{
    double bytes = static_cast<double>(mesh.m_vPoints.capacity() * sizeof(CORVAPt) +
                                       mesh.m_vTriangles.capacity() * sizeof(CORVAMeshTri));
    if (const CORVAMeshEdges* e = mesh.GetMeshEdges())
        bytes += static_cast<double>(e->m_vNeighbours.capacity() * sizeof(int32_t) +
                                     e->m_vVertexTriangles.capacity() * sizeof(void*) +
                                     e->m_vVertexOffsets.capacity() * sizeof(int32_t));
    return bytes;
}

struct Format {
    const char* name;
    std::string path;
    int (CORVAImportData::*read)(const std::string&, CObjTriMesh&);
    std::function<int(CORVAExportData&, const std::string&, CObjTriMesh&)> write;
    // Counted in the goals of the last line; ASCII PLY is listed to follow
    // its text path, which the goals were not set for.
    bool inGoals = true;
};

}   // namespace

int main(int argc, char** argv)
{
    long triangles = 2000000;
    int repeat = 3;
    std::filesystem::path folder = "/tmp/orvena_mesh_io_bench";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--triangles"))
            triangles = std::atol(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--repeat"))
            repeat = std::max(1, std::atoi(argv[i + 1]));
        else if (!std::strcmp(argv[i], "--folder"))
            folder = argv[i + 1];
    }
    std::filesystem::create_directories(folder);
    const int side = std::max(2, static_cast<int>(std::lround(std::sqrt(triangles / 2.0))));
    std::vector<Format> formats =
        {{"binary STL", (folder / "mesh.stl").string(), &CORVAImportData::ReadSTL,
          [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WriteBinarySTL(p, m); }},
         {"binary PLY", (folder / "mesh.ply").string(), &CORVAImportData::ReadPLY,
          [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WritePLYMesh(p, m, true); }},
         {"ASCII PLY", (folder / "mesh_ascii.ply").string(), &CORVAImportData::ReadPLY,
          [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WritePLYMesh(p, m, false); }, false},
         {"OBJ", (folder / "mesh.obj").string(), &CORVAImportData::ReadOBJ,
          [](CORVAExportData& e, const std::string& p, CObjTriMesh& m) { return e.WriteOBJ(p, m); }}};

    // Writing (in a child, so that the parent stays small for the reads).
    std::vector<Result> writes(formats.size());
    for (size_t f = 0; f < formats.size(); ++f) {
        writes[f] = InChild([&, f]() {
            CObjTriMesh mesh = MakeTorus(side, side);
            Result r;
            CORVAExportData exporter;
            for (int k = 0; k < repeat; ++k) {
                const double t0 = Now();
                const int rc = formats[f].write(exporter, formats[f].path, mesh);
                const double t = Now() - t0;
                if (rc != 0)
                    return Result{};
                if (r.seconds < 0 || t < r.seconds)
                    r.seconds = t;
            }
            r.ok = 1;
            return r;
        });
    }

    // The welding read of binary STL on its own: records to an indexed mesh,
    // before the adjacency and normals that ReadSTL adds.
    const Result weld = InChild([&]() {
        using namespace orvena::document;
        Result r;
        for (int k = 0; k < repeat; ++k) {
            const double t0 = Now();
            InputFile file;
            if (!file.Open(formats[0].path))
                return Result{};
            const uint64_t n = ReadSTLCount(file);
            std::string error;
            CObjTriMesh mesh;
            if (!ReadWeldedBinarySTL(file, n, mesh, nullptr, error))
                return Result{};
            const double t = Now() - t0;
            if (r.seconds < 0 || t < r.seconds)
                r.seconds = t;
        }
        r.ok = 1;
        return r;
    });

    std::printf("mesh: %d x %d quads, %ld triangles\n\n", side, side, 2L * side * side);
    std::printf("%-11s %9s %12s %12s %14s %14s %8s %8s %10s\n", "format", "MB", "write MB/s", "read MB/s",
                "assimp MB/s", "assimp+join", "ratio", "ratio+j", "peak/mesh");
    double worstRatio = 1e30, worstJoinedRatio = 1e30, stlRate = 0.0, worstMemory = 0.0;
    for (size_t f = 0; f < formats.size(); ++f) {
        const Format& format = formats[f];
        const double mb = static_cast<double>(std::filesystem::file_size(format.path)) / 1e6;
        const Result ours = InChild([&]() {
            Result r;
            const double base = MaxRssBytes();
            for (int k = 0; k < repeat; ++k) {
                CObjTriMesh mesh;
                CORVAImportData importer(true);
                const double t0 = Now();
                const int rc = (importer.*format.read)(format.path, mesh);
                const double t = Now() - t0;
                if (rc != 0)
                    return Result{};
                if (r.seconds < 0 || t < r.seconds)
                    r.seconds = t;
                r.meshBytes = MeshBytes(mesh);
                r.peakBytes = MaxRssBytes() - base;
                r.vertices = mesh.GetNumPoints();
            }
            r.ok = 1;
            return r;
        });
        Result raw, joined;
#ifdef ORVENA_HAVE_ASSIMP
        auto assimpRead = [&](unsigned flags) {
            return InChild([&, flags]() {
                Result r;
                for (int k = 0; k < repeat; ++k) {
                    Assimp::Importer importer;
                    const double t0 = Now();
                    const aiScene* scene = importer.ReadFile(format.path, flags);
                    const double t = Now() - t0;
                    if (!scene || scene->mNumMeshes == 0)
                        return Result{};
                    if (r.seconds < 0 || t < r.seconds)
                        r.seconds = t;
                    r.vertices = 0;
                    for (unsigned m = 0; m < scene->mNumMeshes; ++m)
                        r.vertices += scene->mMeshes[m]->mNumVertices;
                }
                r.ok = 1;
                return r;
            });
        };
        raw = assimpRead(0);
        joined = assimpRead(aiProcess_JoinIdenticalVertices);
#endif
        const double oursRate = ours.ok ? mb / ours.seconds : 0.0;
        const double rawRate = raw.ok ? mb / raw.seconds : 0.0;
        const double joinedRate = joined.ok ? mb / joined.seconds : 0.0;
        const double ratio = rawRate > 0 ? oursRate / rawRate : 0.0;
        const double joinedRatio = joinedRate > 0 ? oursRate / joinedRate : 0.0;
        const double memory = ours.meshBytes > 0 ? ours.peakBytes / ours.meshBytes : 0.0;
        std::printf("%-11s %9.1f %12.0f %12.0f %14.0f %14.0f %8.2f %8.2f %10.2f\n", format.name, mb,
                    writes[f].ok ? mb / writes[f].seconds : 0.0, oursRate, rawRate, joinedRate, ratio, joinedRatio,
                    memory);
        // An indexed peer must give our vertex count; assimp's joining keeps
        // each corner's facet normal, so it does not weld an STL at all.
        if (joined.ok && joined.vertices != ours.vertices)
            std::printf("%-11s vertices: ours %ld, assimp+join %ld: the joined read is not the same indexed mesh\n", "",
                        ours.vertices, joined.vertices);
        if (!format.inGoals)
            continue;
        if (raw.ok)
            worstRatio = std::min(worstRatio, ratio);
        if (joined.ok)
            worstJoinedRatio = std::min(worstJoinedRatio, joinedRatio);
        if (f == 0)
            stlRate = oursRate;
        worstMemory = std::max(worstMemory, memory);
    }
    const double fileMB = static_cast<double>(std::filesystem::file_size(formats[0].path)) / 1e6;
    std::printf("\nbinary STL records to welded indexed mesh (before adjacency and normals): %.0f MB/s\n",
                weld.ok ? fileMB / weld.seconds : 0.0);
    std::printf(
        "ratio: ours / assimp without post-processing; ratio+j: ours / assimp with joined vertices (an indexed "
        "mesh like ours)\npeak/mesh: peak resident growth of the read over the size of the mesh it produced\n");
    std::printf(
        "binary STL read %.0f MB/s, welding read %.0f MB/s (goal >= 1000); slowest ratio to assimp %.2f raw, "
        "%.2f joined (goal >= 3); peak memory %.2f x mesh (goal < 2)\n",
        stlRate, weld.ok ? fileMB / weld.seconds : 0.0, worstRatio > 1e29 ? 0.0 : worstRatio,
        worstJoinedRatio > 1e29 ? 0.0 : worstJoinedRatio, worstMemory);
    return 0;
}
