// The import operations: each is its reader followed by the hand-over to the
// document, and they differ in what callers rely on (whether the keep-out
// flag is honoured, the reason given without a document, a final "Ready",
// whether the operation shows a wait cursor besides its reader's).

#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "DocumentTestSupport.h"
#include "core/CORVAMonitor.h"
#include "document/CORVAImportData.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/CObjTriangCloud.h"
#include "support/MonitorCapture.h"

namespace {

using namespace orvena::test;

// When the operation itself sets a final "Ready" after the reader's texts: not at all, only after
// a successful read, or after a failed read as well.
enum class Ready { Never, Success, Always };

// One row per import operation. The four TEST_P bodies below hold no knowledge of single formats;
// whatever differs between operations has to be expressed in these fields.
struct ImportCase {
    const char* what;
    const char* fileName;
    std::string bytes;   // a file the reader takes
    // The import operation; the object it returns (null for the operations
    // that return nothing).
    std::function<CORVAObject*(CORVAImportData&, const std::string&, const std::string&)> import;
    // The reader alone into a fresh object of the operation's kind.
    std::function<int(CORVAImportData&, const std::string&)> read;
    // True where an importer built with `true` hands the object to the caller instead of adding it
    // to the document. Where false, the object is added in spite of the flag.
    bool honoursKeepOut;
    const char* noDocumentReason;   // null: fails quietly
    Ready ready;
    // 1 where only the reader shows a wait cursor, 2 where the operation holds one of its own
    // around the reader's.
    int waitCursorDepth;   // deepest wait cursor of a successful import
};

// GoogleTest finds this overload by argument lookup and prints the short label for a failing case;
// without it the raw bytes of the struct would be dumped.
void PrintTo(const ImportCase& c, std::ostream* os) { *os << c.what; }

// Takes values of one type per call, so a layout of mixed types is built by joining calls, as in a
// count of Bytes<int32_t> followed by coordinates of Bytes<float>.
template <typename T>
std::string Bytes(std::initializer_list<T> values)
{
    std::string s;
    for (T v : values)
        Put<T>(s, v);
    return s;
}

// Wraps a reader member function so that mesh and cloud readers share one signature. The object is
// created inside the call and dropped at its end, so nothing carries over between calls and only
// the return code and the status texts remain to be looked at.
template <typename Object, typename Reader>
std::function<int(CORVAImportData&, const std::string&)> ReadInto(Reader reader)
{
    return [reader](CORVAImportData& importer, const std::string& path) {
        Object object;
        return (importer.*reader)(path, object);
    };
}

std::vector<ImportCase> ImportCases()
{
    const std::string stl = BinarySTL(TwoTriangles());
    // Two counts (3 points, 1 triangle), nine floats and three corner indices: 8 + 36 + 12 = 56
    // bytes.
    const std::string binaryMesh = Bytes<int32_t>({3, 1}) + Bytes<float>({0, 0, 0, 1, 0, 0, 0, 1, 0}) +
                                   Bytes<int32_t>({0, 1, 2});
    const std::string cloudWithNormals = Bytes<int32_t>({1}) + Bytes<float>({1, 2, 3, 0, 0, 1}) + Bytes<int32_t>({7});
    using I = CORVAImportData;
    // The lambdas for operations without a result return null themselves. The tests take that null
    // as "nothing to compare" and look the object up in the document instead.
    return {
        {"STL", "a.stl", stl, [](I& i, const std::string& p, const std::string& n) { return i.ImportSTLObject(p, n); },
         ReadInto<CObjTriMesh>(&I::ReadSTL), true, "There is no document to add the mesh to", Ready::Never, 2},
        {"ASCII STL", "a.stl", "solid a\nfacet normal 0 0 1\nouter loop\nvertex 0 0 0\nvertex 1 0 0\nvertex 0 1 0\n",
         [](I& i, const std::string& p, const std::string& n) { return i.ImportASCIISTLObject(p, n); },
         ReadInto<CObjTriMesh>(&I::ReadASCIISTL), false, "There is no document to add the mesh to", Ready::Never, 1},
        {"PLY", "a.ply",
         "ply\nformat ascii 1.0\nelement vertex 3\nproperty float x\nproperty float y\nproperty float z\nelement face "
         "1\n"
         "property list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         [](I& i, const std::string& p, const std::string& n) { return i.ImportPLYObject(p, n); },
         ReadInto<CObjTriMesh>(&I::ReadPLY), true, "There is no document to add the mesh to", Ready::Never, 1},
        {"OBJ", "a.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n",
         [](I& i, const std::string& p, const std::string& n) { return i.ImportOBJObject(p, n); },
         ReadInto<CObjTriMesh>(&I::ReadOBJ), true, "There is no document to add the mesh to", Ready::Never, 1},
        {"OFF", "a.off", "OFF\n3 1 0\n0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n",
         [](I& i, const std::string& p, const std::string& n) { return i.ImportOFFObject(p, n); },
         ReadInto<CObjTriMesh>(&I::ReadOFF), true, nullptr, Ready::Never, 1},
        {"binary mesh", "a.bin", binaryMesh,
         [](I& i, const std::string& p, const std::string& n) { return i.ImportBinaryMeshObject(p, n); },
         ReadInto<CObjTriMesh>(&I::ReadBinaryMesh), false, nullptr, Ready::Always, 2},
        {"SBP cloud", "a.sbp", Bytes<int32_t>({1}) + Bytes<float>({1, 2, 3}),
         [](I& i, const std::string& p, const std::string& n) -> CORVAObject* {
             i.ImportSBPCloudObject(p, n);
             return nullptr;
         },
         ReadInto<CObjPtCloud>(&I::ReadSBPCloud), false, nullptr, Ready::Never, 1},
        {"binary cloud with normals", "a.bpn", cloudWithNormals,
         [](I& i, const std::string& p, const std::string& n) -> CORVAObject* {
             i.ImportBinaryCloudWithNormalsObject(p, n);
             return nullptr;
         },
         ReadInto<CObjPtCloud>(&I::ReadBinaryCloudWithNormals), false, nullptr, Ready::Never, 2},
        {"text cloud with normals", "a.xyzn", "1 2 3 0 0 1\n",
         [](I& i, const std::string& p, const std::string& n) -> CORVAObject* {
             i.ImportCloudWithNormalsObject(p, n);
             return nullptr;
         },
         ReadInto<CObjPtCloud>(&I::ReadCloudWithNormals), false, nullptr, Ready::Never, 1},
        {"tagged cloud", "a.txt", "1, 2, 3, 4\n",
         [](I& i, const std::string& p, const std::string& n) -> CORVAObject* {
             i.ImportTaggedCloudObject(p, n);
             return nullptr;
         },
         ReadInto<CObjPtCloud>(&I::ReadTaggedCloud), false, nullptr, Ready::Never, 1},
        {"point list", "a.wrl", "point [\n1 2 3 ,\n]\n",
         [](I& i, const std::string& p, const std::string& n) -> CORVAObject* {
             i.ImportPointListCloudObject(p, n);
             return nullptr;
         },
         ReadInto<CObjPtCloud>(&I::ReadPointListCloud), false, nullptr, Ready::Success, 1},
        {"HTML cloud", "a.html", "<p>1 2 3</p>\n",
         [](I& i, const std::string& p, const std::string& n) -> CORVAObject* {
             i.ImportHTMLPointCloudObject(p, n);
             return nullptr;
         },
         ReadInto<CObjPtCloud>(&I::ReadHTMLPointCloud), false, nullptr, Ready::Never, 1},
        {"sampled STL cloud", "a.stl", stl,
         [](I& i, const std::string& p, const std::string& n) -> CORVAObject* {
             i.ImportSTLSampledCloudObject(p, n);
             return nullptr;
         },
         ReadInto<CObjPtCloud>(&I::ReadBinarySTLSampledCloud), false, nullptr, Ready::Never, 1},
        {"scan with pose", "a.txt", "2 2\n1 2\n3 4\n",
         [](I& i, const std::string& p, const std::string& n) { return i.ImportScanWithPoseObject(p, n); },
         [](I& i, const std::string& p) {
             // This reader takes a third argument, so ReadInto does not fit and the call is
             // written out.
             CObjPtCloud cloud;
             return i.ReadScanWithPose(p, cloud, nullptr);
         },
         true, "There is no document to add the scan to", Ready::Never, 1},
    };
}

// Combines the document fixture with the table above. The status texts belong to the fixture and
// pile up over a whole test, which is why the helpers work with a starting count instead of
// clearing them.
class ImportOperation : public DocumentFixture, public ::testing::WithParamInterface<ImportCase> {
protected:
    std::string Write(const ImportCase& c)
    {
        const std::string path = dir.File(c.fileName);
        WriteBytes(path, c.bytes);
        return path;
    }
    // The status texts set since `from` texts had been set.
    std::vector<std::string> TextsSince(size_t from) const
    {
        const std::vector<std::string> all = services.status.Texts(0);
        return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(from), all.end());
    }
    // What the reader alone shows on the file at `path`.
    std::vector<std::string> ReaderTexts(const ImportCase& c, const std::string& path, int expected)
    {
        // The count is taken before the read, so the result holds this reader's texts alone,
        // whatever was shown earlier in the test.
        const size_t from = services.status.Texts(0).size();
        CORVAImportData importer;
        EXPECT_EQ(c.read(importer, path), expected);
        return TextsSince(from);
    }
    // Builds the expected text list: the reader's own texts, with one "Ready" appended where the
    // operation adds it. A reader that already ends in "Ready" is then expected to be followed by
    // a second one.
    static std::vector<std::string> With(std::vector<std::string> texts, bool ready)
    {
        if (ready)
            texts.push_back("Ready");
        return texts;
    }
};

// First runs the reader alone to learn its status texts, then the whole operation on the same
// file. Comparing the two runs shows what the operation adds, without repeating each reader's
// texts in the table.
TEST_P(ImportOperation, HandsTheReadObjectToTheDocument)
{
    const ImportCase& c = GetParam();
    const std::string path = Write(c);
    const std::vector<std::string> reader = ReaderTexts(c, path, CORVAImportData::ReadOk);
    // Has to be taken after the reader's own run; otherwise its texts would be counted among the
    // operation's.
    const size_t from = services.status.Texts(0).size();

    CORVAImportData importer;
    CORVAObject* returned = c.import(importer, path, "scan 1");
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    CORVAObject* added = doc.GetObjects().GetFirst();
    if (returned) {
        EXPECT_EQ(returned, added);
    }
    EXPECT_EQ(added->GetName(), "scan 1");
    EXPECT_EQ(added->GetStatus(), "Imported");
    EXPECT_EQ(added->GetVisible(), 1);
    // The document gives an added object its id as mosaic index too, so equality here shows that
    // the object went through the normal adding path.
    EXPECT_EQ(added->GetMosaicIndex(), added->GetId());
    EXPECT_EQ(importer.GetLastError(), "");
    EXPECT_EQ(TextsSince(from), With(reader, c.ready != Ready::Never));
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
    EXPECT_EQ(services.status.MaxWaitCursorDepth(), c.waitCursorDepth);
}

// The file is not written, so each reader stops at opening it. The null check has weight only for
// operations that return an object; for the others the count of 0 is what shows that nothing was
// added.
TEST_P(ImportOperation, AFailedReadAddsNothing)
{
    const ImportCase& c = GetParam();
    const std::string path = dir.File("missing.file");
    const std::vector<std::string> reader = ReaderTexts(c, path, CORVAImportData::ReadFailed);
    const size_t from = services.status.Texts(0).size();

    CORVAImportData importer;
    EXPECT_EQ(c.import(importer, path, "x"), nullptr);
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    EXPECT_EQ(importer.GetLastError(), "Cannot open " + path);
    // Only Ready::Always still appends its text here. The point list, marked Ready::Success, has
    // to end with the reader's own last text.
    EXPECT_EQ(TextsSince(from), With(reader, c.ready == Ready::Always));
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
}

// With the keep-out flag set, an operation either returns an object that the document does not
// know or ignores the flag and adds it as usual. The table decides which of the two is expected.
TEST_P(ImportOperation, KeptOutOnlyWhereTheOperationHonoursIt)
{
    const ImportCase& c = GetParam();
    CORVAImportData keeper(true);
    CORVAObject* returned = c.import(keeper, Write(c), "kept");
    if (c.honoursKeepOut) {
        ASSERT_NE(returned, nullptr);
        // A kept-out object belongs to the caller, so it is released here. In the other branch the
        // document owns it and it must not be deleted.
        const std::unique_ptr<CORVAObject> owned(returned);
        EXPECT_EQ(doc.GetObjects().GetCount(), 0);
        EXPECT_EQ(owned->GetName(), "kept");
        EXPECT_EQ(owned->GetStatus(), "Imported");
    } else {
        ASSERT_EQ(doc.GetObjects().GetCount(), 1);
        EXPECT_EQ(doc.GetObjects().GetFirst()->GetName(), "kept");
    }
}

// The read itself succeeds here; it is the hand-over that finds no document. The object read must
// then not be returned, or a caller could take it for an added one.
TEST_P(ImportOperation, WithoutADocumentNothingIsReturned)
{
    const ImportCase& c = GetParam();
    const std::string path = Write(c);
    // Hides the fixture's document until the end of the test. `doc` itself lives on, so its count
    // can still show that nothing reached it.
    CORVAAfxObject::ScopedOverride none{nullptr, nullptr, nullptr};
    CORVAImportData importer;
    EXPECT_EQ(c.import(importer, path, "x"), nullptr);
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    EXPECT_EQ(importer.GetLastError(), c.noDocumentReason ? c.noDocumentReason : "");
    // A "Ready" set afterwards would push the reason off the last place, so the last text is
    // compared only for operations that set none.
    if (c.noDocumentReason && c.ready == Ready::Never) {
        EXPECT_EQ(services.status.Texts(0).back(), c.noDocumentReason);
    }
    EXPECT_EQ(services.status.WaitCursorDepth(), 0);
}

INSTANTIATE_TEST_SUITE_P(Operations, ImportOperation, ::testing::ValuesIn(ImportCases()),
                         [](const ::testing::TestParamInfo<ImportCase>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs each to be unique: "ASCII STL" becomes "ASCIISTL".
                             // Two labels that differ only in blanks or punctuation would clash.
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                             return name;
                         });

// ---- the welded triangle-cloud import --------------------------------------------------------------

// The log lines without their times.
std::vector<std::string> Labels(const std::string& text)
{
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        // Cuts only lines that end as a timing does: "Cleaning: 0.02 sec." becomes "Cleaning",
        // while "Import failed: Cannot open ..." also holds a colon but stays whole.
        if (const size_t colon = line.find(": "); colon != std::string::npos && line.ends_with(" sec."))
            line.resize(colon);
        if (!line.empty())
            out.push_back(line);
        at = end + 1;
    }
    return out;
}

// Uses the services inside MonitorCapture instead of those of DocumentFixture, because the log
// text is wanted too. Members are built in this order and destroyed in reverse, so the override
// that points to `doc` and `view` is gone before they are.
class TriangleCloudImport : public ::testing::Test {
protected:
    orvena::test::MonitorCapture log;
    CORVADoc doc;
    CORVAView view;
    CORVAAfxObject::ScopedOverride afx{&doc, &view, nullptr};
    ScratchFolder dir;
};

TEST_F(TriangleCloudImport, TimesTheCleaningAndTheWholeImport)
{
    const std::string path = dir.File("two.stl");
    WriteBytes(path, BinarySTL(TwoTriangles()));
    CORVAImportData importer;
    importer.ImportSTLAsTriangleCloud(path, "Welded");
    ASSERT_EQ(doc.GetObjects().GetCount(), 1);
    EXPECT_EQ(Labels(log.Text()), (std::vector<std::string>{"Cleaning", "Total STL-Import"}));
    // The status line passes through the cleaning step and ends in "Ready"; the log holds one
    // timing for that step and one for the whole import, in the order in which they finish.
    EXPECT_EQ(log.services.status.Texts(0),
              (std::vector<std::string>{"Loading data...", "Cleaning cloud...", "Ready"}));
    EXPECT_EQ(log.services.status.WaitCursorDepth(), 0);
}

TEST_F(TriangleCloudImport, AFailedReadIsLoggedBeforeTheTotal)
{
    const std::string path = dir.File("missing.stl");
    CORVAImportData importer;
    importer.ImportSTLAsTriangleCloud(path, "Welded");
    EXPECT_EQ(doc.GetObjects().GetCount(), 0);
    // The total is timed even when the read fails, but there is no "Cleaning" line, as the import
    // does not get that far.
    EXPECT_EQ(Labels(log.Text()), (std::vector<std::string>{"Import failed: Cannot open " + path, "Total STL-Import"}));
    // "Ready" replaces the reason on the status line here, so after a failure the log is where the
    // reason can still be read.
    EXPECT_EQ(log.services.status.Texts(0),
              (std::vector<std::string>{"Loading data...", "Cannot open " + path, "Ready"}));
}

}   // namespace
