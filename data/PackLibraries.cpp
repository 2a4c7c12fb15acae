// The build's packer of the libraries that ship with the program: reads the
// element, implant and material sources of this folder and writes
// "SurfData.bin", "Implants.bin" and "Materials.bin" into the program folder,
// each a ZIP archive under the package password of the settings' defaults.
//
//   orvena_pack_libraries <source folder> <program folder>
//
// Exit code 0, or 1 with the reason on stderr (a source line that does not
// parse names its file and line).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <sstream>
#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "core/CORVASettings.h"
#include "document/AnsiText.h"
#include "document/OrderBytes.h"
#include "document/ZipKit.h"

namespace {

namespace fs = std::filesystem;
using orvena::document::PutFloat;
using orvena::document::PutInt32;

// Every entry carries this time (2026-01-01 00:00), so that the same sources
// give the same archives.
constexpr std::time_t EntryTime = 1767225600;
// Each refinement of a block grid that has too few vertices for its fold
// index shrinks the grid step by this factor.
constexpr double RefineFactor = 0.9;
constexpr int MaxRefinements = 60;

struct SourceLine {
    int number = 0;
    std::string keyword;
    std::string rest;
};

class SourceError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string Trim(const std::string& s)
{
    const size_t b = s.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return {};
    const size_t e = s.find_last_not_of(" \t\r");
    return s.substr(b, e - b + 1);
}

// The lines of a source file without comments and blank lines, each split
// into its first word and the rest.
std::vector<SourceLine> ReadSource(const fs::path& file)
{
    std::ifstream in(file);
    if (!in)
        throw SourceError(file.string() + ": cannot be read");
    std::vector<SourceLine> lines;
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        const size_t hash = text.find('#');
        if (hash != std::string::npos)
            text.erase(hash);
        text = Trim(text);
        if (text.empty())
            continue;
        const size_t space = text.find_first_of(" \t");
        SourceLine line;
        line.number = number;
        line.keyword = text.substr(0, space);
        line.rest = space == std::string::npos ? std::string() : Trim(text.substr(space));
        lines.push_back(line);
    }
    return lines;
}

[[noreturn]] void Fail(const fs::path& file, const SourceLine& line, const std::string& what)
{
    throw SourceError(file.string() + ":" + std::to_string(line.number) + ": " + what);
}

// Exactly `count` numbers, or a failure naming the line.
std::vector<double> Numbers(const fs::path& file, const SourceLine& line, size_t count)
{
    std::istringstream in(line.rest);
    in.imbue(std::locale::classic());
    std::vector<double> values;
    double v = 0.0;
    while (in >> v)
        values.push_back(v);
    if (!in.eof() || values.size() != count)
        Fail(file, line, "expected " + std::to_string(count) + " numbers after \"" + line.keyword + "\"");
    return values;
}

// "German | English [| numbers]".
std::vector<std::string> Fields(const fs::path& file, const SourceLine& line, size_t count)
{
    std::vector<std::string> fields;
    std::string rest = line.rest;
    for (size_t bar; (bar = rest.find('|')) != std::string::npos; rest.erase(0, bar + 1))
        fields.push_back(Trim(rest.substr(0, bar)));
    fields.push_back(Trim(rest));
    if (fields.size() != count || std::any_of(fields.begin(), fields.end(), [](auto& f) { return f.empty(); }))
        Fail(file, line, "expected " + std::to_string(count) + " fields separated by \"|\"");
    return fields;
}

std::vector<double> FieldNumbers(const fs::path& file, const SourceLine& line, const std::string& field, size_t count)
{
    SourceLine numbers = line;
    numbers.rest = field;
    return Numbers(file, numbers, count);
}

// ---- meshes ----------------------------------------------------------------------------------

struct Mesh {
    std::vector<float> points;      // x y z per point
    std::vector<int32_t> corners;   // three per triangle

    int32_t PointCount() const { return static_cast<int32_t>(points.size() / 3); }
};

struct Box {
    double lo[3], hi[3];
};

// The grid lines of one axis: every block bound, and between neighbouring
// bounds equal steps of at most `step`.
std::vector<double> GridLines(const std::vector<Box>& boxes, int axis, double step)
{
    std::vector<double> bounds;
    for (const Box& b : boxes) {
        bounds.push_back(b.lo[axis]);
        bounds.push_back(b.hi[axis]);
    }
    std::sort(bounds.begin(), bounds.end());
    bounds.erase(std::unique(bounds.begin(), bounds.end()), bounds.end());
    std::vector<double> lines{bounds.front()};
    for (size_t i = 1; i < bounds.size(); ++i) {
        const double from = bounds[i - 1], to = bounds[i];
        const int parts = std::max(1, static_cast<int>(std::ceil((to - from) / step - 1e-9)));
        for (int k = 1; k < parts; ++k)
            lines.push_back(from + (to - from) * k / parts);
        lines.push_back(to);
    }
    return lines;
}

// The surface of the union of the blocks on their grid: each face of an
// inside cell whose neighbour is outside becomes two triangles, wound
// counter-clockwise seen from outside; corners shared by faces are one point.
Mesh BlockSurface(const std::vector<Box>& boxes, double step)
{
    std::vector<double> g[3];
    for (int a = 0; a < 3; ++a)
        g[a] = GridLines(boxes, a, step);
    const int n[3] = {static_cast<int>(g[0].size()) - 1, static_cast<int>(g[1].size()) - 1,
                      static_cast<int>(g[2].size()) - 1};
    std::vector<char> inside(static_cast<size_t>(n[0]) * n[1] * n[2], 0);
    auto cell = [&](int i, int j, int k) { return (static_cast<size_t>(k) * n[1] + j) * n[0] + i; };
    for (int k = 0; k < n[2]; ++k)
        for (int j = 0; j < n[1]; ++j)
            for (int i = 0; i < n[0]; ++i) {
                const double c[3] = {(g[0][i] + g[0][i + 1]) / 2, (g[1][j] + g[1][j + 1]) / 2,
                                     (g[2][k] + g[2][k + 1]) / 2};
                for (const Box& b : boxes)
                    if (c[0] > b.lo[0] && c[0] < b.hi[0] && c[1] > b.lo[1] && c[1] < b.hi[1] && c[2] > b.lo[2] &&
                        c[2] < b.hi[2])
                        inside[cell(i, j, k)] = 1;
            }
    auto isInside = [&](int i, int j, int k) {
        return i >= 0 && j >= 0 && k >= 0 && i < n[0] && j < n[1] && k < n[2] && inside[cell(i, j, k)];
    };

    Mesh mesh;
    std::map<std::tuple<int, int, int>, int32_t> pointOf;
    auto point = [&](const int q[3]) {
        const auto [it, added] = pointOf.emplace(std::make_tuple(q[0], q[1], q[2]), mesh.PointCount());
        if (added)
            for (int a = 0; a < 3; ++a)
                mesh.points.push_back(static_cast<float>(g[a][q[a]]));
        return it->second;
    };
    // The face of cell (i, j, k) on side `s` of axis `a` (s = 1: the upper
    // side); its corners run counter-clockwise about +a through the two other
    // axes, and the lower side turns the other way.
    auto face = [&](const int at[3], int a, int s) {
        const int b = (a + 1) % 3, c = (a + 2) % 3;
        const int du[4] = {0, 1, 1, 0}, dv[4] = {0, 0, 1, 1};
        int32_t v[4];
        for (int m = 0; m < 4; ++m) {
            int q[3] = {at[0], at[1], at[2]};
            q[a] += s;
            q[b] += du[m];
            q[c] += dv[m];
            v[m] = point(q);
        }
        if (s == 1)
            mesh.corners.insert(mesh.corners.end(), {v[0], v[1], v[2], v[0], v[2], v[3]});
        else
            mesh.corners.insert(mesh.corners.end(), {v[0], v[2], v[1], v[0], v[3], v[2]});
    };
    for (int k = 0; k < n[2]; ++k)
        for (int j = 0; j < n[1]; ++j)
            for (int i = 0; i < n[0]; ++i) {
                if (!inside[cell(i, j, k)])
                    continue;
                const int at[3] = {i, j, k};
                for (int a = 0; a < 3; ++a)
                    for (int s = 0; s < 2; ++s) {
                        int nb[3] = {i, j, k};
                        nb[a] += s == 1 ? 1 : -1;
                        if (!isInside(nb[0], nb[1], nb[2]))
                            face(at, a, s);
                    }
            }
    return mesh;
}

// A closed cylinder about the z axis: a ring at z = 0 and one at z = height,
// then the centre of the bottom and of the top.
Mesh Cylinder(double radius, double height, int segments)
{
    Mesh mesh;
    for (int ring = 0; ring < 2; ++ring)
        for (int j = 0; j < segments; ++j) {
            const double a = 2.0 * std::numbers::pi * j / segments;
            mesh.points.insert(mesh.points.end(),
                               {static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)),
                                static_cast<float>(ring * height)});
        }
    mesh.points.insert(mesh.points.end(), {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, static_cast<float>(height)});
    const int32_t b = 2 * segments, t = b + 1;
    for (int32_t j = 0; j < segments; ++j) {
        const int32_t c = j, d = (j + 1) % segments;
        mesh.corners.insert(mesh.corners.end(), {c, d, d + segments, c, d + segments, c + segments, b, d, c, t,
                                                 c + segments, d + segments});
    }
    return mesh;
}

// Point `from` takes index `to` and the other way round.
void SwapPoints(Mesh& mesh, int32_t from, int32_t to)
{
    if (from == to)
        return;
    for (int k = 0; k < 3; ++k)
        std::swap(mesh.points[3 * static_cast<size_t>(from) + k], mesh.points[3 * static_cast<size_t>(to) + k]);
    for (int32_t& c : mesh.corners)
        c = c == from ? to : c == to ? from : c;
}

int32_t NearestPoint(const Mesh& mesh, const double p[3])
{
    int32_t best = 0;
    double bestDistance = INFINITY;
    for (int32_t i = 0; i < mesh.PointCount(); ++i) {
        double d = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double e = mesh.points[3 * static_cast<size_t>(i) + k] - p[k];
            d += e * e;
        }
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return best;
}

// Point count, triangle count, the points' x y z and the triangles' corners.
std::vector<uint8_t> OisBytes(const Mesh& mesh)
{
    std::vector<uint8_t> bytes;
    PutInt32(bytes, mesh.PointCount());
    PutInt32(bytes, static_cast<int32_t>(mesh.corners.size() / 3));
    for (const float v : mesh.points)
        PutFloat(bytes, v);
    for (const int32_t c : mesh.corners)
        PutInt32(bytes, c);
    return bytes;
}

struct ElementSource {
    std::string entry;
    SourceLine start;
    std::vector<Box> boxes;
    double step = 0.0;
    int32_t foldIndex = -1;
    double foldPoint[3] = {0.0, 0.0, 0.0};
    bool cylinder = false;
    double radius = 0.0, height = 0.0;
    int segments = 0;
    Mesh given;
};

Mesh BuildElement(const fs::path& file, const ElementSource& e)
{
    const int kinds = (e.boxes.empty() ? 0 : 1) + (e.cylinder ? 1 : 0) + (e.given.points.empty() ? 0 : 1);
    if (kinds != 1)
        Fail(file, e.start, "an element is made of blocks, a cylinder or given points, exactly one of them");
    if (e.cylinder)
        return Cylinder(e.radius, e.height, e.segments);
    if (!e.given.points.empty()) {
        for (const int32_t c : e.given.corners)
            if (c < 0 || c >= e.given.PointCount())
                Fail(file, e.start, "a triangle names a vertex that is not given");
        return e.given;
    }
    if (!(e.step > 0.0))
        Fail(file, e.start, "blocks need a step above 0");
    double step = e.step;
    for (int round = 0; round < MaxRefinements; ++round, step *= RefineFactor) {
        Mesh mesh = BlockSurface(e.boxes, step);
        if (e.foldIndex < 0)
            return mesh;
        if (e.foldIndex < mesh.PointCount()) {
            SwapPoints(mesh, NearestPoint(mesh, e.foldPoint), e.foldIndex);
            return mesh;
        }
    }
    Fail(file, e.start, "the blocks give no mesh with more vertices than the fold index");
}

using Entries = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

Entries ElementEntries(const fs::path& file)
{
    std::vector<ElementSource> elements;
    for (const SourceLine& line : ReadSource(file)) {
        if (line.keyword == "element") {
            if (line.rest.empty())
                Fail(file, line, "an element needs its entry name");
            elements.emplace_back();
            elements.back().entry = line.rest;
            elements.back().start = line;
            continue;
        }
        if (elements.empty())
            Fail(file, line, "\"" + line.keyword + "\" before the first element");
        ElementSource& e = elements.back();
        if (line.keyword == "box") {
            const auto v = Numbers(file, line, 6);
            Box b{{v[0], v[2], v[4]}, {v[1], v[3], v[5]}};
            for (int a = 0; a < 3; ++a)
                if (!(b.lo[a] < b.hi[a]))
                    Fail(file, line, "a block's lower bound must lie below its upper bound");
            e.boxes.push_back(b);
        } else if (line.keyword == "step") {
            e.step = Numbers(file, line, 1)[0];
        } else if (line.keyword == "fold") {
            const auto v = Numbers(file, line, 4);
            if (v[0] < 0 || v[0] != std::floor(v[0]) || v[0] > 1e7)
                Fail(file, line, "the fold index is a vertex index");
            e.foldIndex = static_cast<int32_t>(v[0]);
            std::copy(v.begin() + 1, v.end(), e.foldPoint);
        } else if (line.keyword == "cylinder") {
            const auto v = Numbers(file, line, 3);
            if (!(v[0] > 0 && v[1] > 0 && v[2] >= 3 && v[2] == std::floor(v[2])))
                Fail(file, line, "a cylinder needs a radius, a height and at least 3 segments");
            e.cylinder = true;
            e.radius = v[0];
            e.height = v[1];
            e.segments = static_cast<int>(v[2]);
        } else if (line.keyword == "vertex") {
            for (const double v : Numbers(file, line, 3))
                e.given.points.push_back(static_cast<float>(v));
        } else if (line.keyword == "triangle") {
            for (const double v : Numbers(file, line, 3))
                e.given.corners.push_back(static_cast<int32_t>(v));
        } else {
            Fail(file, line, "unknown keyword \"" + line.keyword + "\"");
        }
    }
    Entries entries;
    for (const ElementSource& e : elements)
        entries.emplace_back(e.entry, OisBytes(BuildElement(file, e)));
    return entries;
}

// ---- library lists ---------------------------------------------------------------------------

std::vector<uint8_t> TextList(const std::vector<std::string>& texts)
{
    std::vector<uint8_t> bytes;
    PutInt32(bytes, static_cast<int32_t>(texts.size()));
    for (const std::string& t : texts) {
        const std::string ansi = orvena::document::Utf8ToAnsi(t);
        PutInt32(bytes, static_cast<int32_t>(ansi.size()));
        bytes.insert(bytes.end(), ansi.begin(), ansi.end());
    }
    return bytes;
}

std::vector<uint8_t> IntList(const std::vector<int32_t>& values, bool counted = true)
{
    std::vector<uint8_t> bytes;
    if (counted)
        PutInt32(bytes, static_cast<int32_t>(values.size()));
    for (const int32_t v : values)
        PutInt32(bytes, v);
    return bytes;
}

std::vector<uint8_t> FloatList(const std::vector<float>& values)
{
    std::vector<uint8_t> bytes;
    PutInt32(bytes, static_cast<int32_t>(values.size()));
    for (const float v : values)
        PutFloat(bytes, v);
    return bytes;
}

// A tree of named entries; leaves carry values.
struct Node {
    std::string german, english;
    std::vector<float> values;
    std::vector<Node> children;
};

// Level by level: the roots, then the children of every root in order,
// then theirs. An inner entry's first index names its first child and its
// second index counts them; a leaf's first index names its first value.
struct FlatTree {
    std::vector<std::string> german, english;
    std::vector<int32_t> first, second;
    std::vector<float> values;
};

FlatTree Flatten(const std::vector<Node>& roots)
{
    FlatTree flat;
    std::vector<const Node*> level;
    for (const Node& r : roots)
        level.push_back(&r);
    while (!level.empty()) {
        // The children of this level start after it.
        int32_t next = static_cast<int32_t>(flat.german.size() + level.size());
        std::vector<const Node*> below;
        for (const Node* node : level) {
            flat.german.push_back(node->german);
            flat.english.push_back(node->english);
            if (node->children.empty()) {
                flat.first.push_back(static_cast<int32_t>(flat.values.size()));
                flat.second.push_back(0);
                flat.values.insert(flat.values.end(), node->values.begin(), node->values.end());
            } else {
                flat.first.push_back(next);
                flat.second.push_back(static_cast<int32_t>(node->children.size()));
                next += static_cast<int32_t>(node->children.size());
                for (const Node& c : node->children)
                    below.push_back(&c);
            }
        }
        level = std::move(below);
    }
    return flat;
}

// The nodes of a source whose keywords name the levels from the top; a line
// belongs to the last line of the level above it, and only the lowest level
// carries `valueCount` numbers.
std::vector<Node> ReadTree(const fs::path& file, const std::vector<std::string>& levels, size_t valueCount)
{
    std::vector<Node> roots;
    for (const SourceLine& line : ReadSource(file)) {
        const auto level = std::find(levels.begin(), levels.end(), line.keyword);
        if (level == levels.end())
            Fail(file, line, "unknown keyword \"" + line.keyword + "\"");
        const size_t depth = static_cast<size_t>(level - levels.begin());
        const bool leaf = depth + 1 == levels.size();
        const auto fields = Fields(file, line, leaf ? 3 : 2);
        Node node{fields[0], fields[1], {}, {}};
        if (leaf)
            for (const double v : FieldNumbers(file, line, fields[2], valueCount))
                node.values.push_back(static_cast<float>(v));
        std::vector<Node>* siblings = &roots;
        for (size_t d = 0; d < depth; ++d) {
            if (siblings->empty())
                Fail(file, line, "\"" + line.keyword + "\" without a \"" + levels[d] + "\" above it");
            siblings = &siblings->back().children;
        }
        siblings->push_back(std::move(node));
    }
    // Every branch reaches the lowest level.
    std::vector<std::pair<const Node*, size_t>> open;
    for (const Node& r : roots)
        open.emplace_back(&r, 0);
    while (!open.empty()) {
        const auto [node, depth] = open.back();
        open.pop_back();
        if (node->children.empty() && depth + 1 != levels.size())
            throw SourceError(file.string() + ": \"" + node->german + "\" has no " + levels[depth + 1]);
        for (const Node& c : node->children)
            open.emplace_back(&c, depth + 1);
    }
    if (roots.empty())
        throw SourceError(file.string() + ": no " + levels.front());
    return roots;
}

// "info" holds the system count and the position from which the English
// names replace the names: 0, for all of them.
Entries ImplantEntries(const fs::path& file)
{
    const std::vector<Node> systems = ReadTree(file, {"system", "type", "tray", "length"}, 2);
    const FlatTree flat = Flatten(systems);
    return {{"labels", TextList(flat.german)}, {"implen_e", TextList(flat.english)},
            {"idx1", IntList(flat.first)},     {"idx2", IntList(flat.second)},
            {"vals", FloatList(flat.values)},  {"info", IntList({static_cast<int32_t>(systems.size()), 0}, false)}};
}

// The indications first, then the materials; "info" holds the number of
// indications.
Entries MaterialEntries(const fs::path& file)
{
    const std::vector<Node> indications = ReadTree(file, {"indication", "material"}, 8);
    const FlatTree flat = Flatten(indications);
    const auto n = static_cast<std::ptrdiff_t>(indications.size());
    const std::vector<std::string> indicationsEnglish(flat.english.begin(), flat.english.begin() + n);
    const std::vector<std::string> materialsEnglish(flat.english.begin() + n, flat.english.end());
    return {{"labels", TextList(flat.german)},
            {"indication_e", TextList(indicationsEnglish)},
            {"material_e", TextList(materialsEnglish)},
            {"idx1", IntList(flat.first)},
            {"idx2", IntList(flat.second)},
            {"vals", FloatList(flat.values)},
            {"info", IntList({static_cast<int32_t>(n)}, false)}};
}

// Written beside the target and renamed over it.
void WritePackage(const fs::path& path, const Entries& entries, const std::string& password)
{
    orvena::document::ZipWriter writer(password);
    writer.SetTime(EntryTime);
    for (const auto& [name, bytes] : entries)
        if (!writer.AddEntry(name, bytes))
            throw SourceError(path.string() + ": entry \"" + name + "\" cannot be added");
    std::vector<uint8_t> archive;
    if (!writer.Finish(archive))
        throw SourceError(path.string() + ": " + writer.Error());
    const fs::path temporary = path.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
        if (!out.flush())
            throw SourceError(temporary.string() + ": cannot be written");
    }
    fs::rename(temporary, path);
}

}   // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <source folder> <program folder>\n", argv[0]);
        return 1;
    }
    const fs::path sources = argv[1];
    const fs::path program = argv[2];
    try {
        fs::create_directories(program);
        const CORVASettings defaults;
        const CORVASettings::Passwords& passwords = defaults.GetPasswords();
        WritePackage(program / "SurfData.bin", ElementEntries(sources / "elements.txt"), passwords.m_strSurfData);
        WritePackage(program / "Implants.bin", ImplantEntries(sources / "implants.txt"), passwords.m_strImplants);
        WritePackage(program / "Materials.bin", MaterialEntries(sources / "materials.txt"), passwords.m_strMaterials);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
