/*
 * Feeds small parameter texts to the parameter file reader and whole job files to the import, then
 * checks the values, messages and document objects that result. The reader tests need no document
 * objects: text goes in, and section/key lookups or number conversions come out. The import tests
 * write a job into a temporary folder, queue the file dialog's answer, run the import, and then
 * inspect objects by their status text, the captured log and the undo step. Expected messages and
 * dialog answers must be queued before the call that triggers them. Blanks matter throughout,
 * because the reader keeps those around the separator and the import acts on them.
 */
#include "restorations/crownbridge/CTovak_ParameterFile.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <locale>
#include <string>
#include <vector>

#include "core/CORVAApp.h"
#include "objects/CObjPtCloud.h"
#include "objects/CObjTriMesh.h"
#include "objects/document/CORVADoc.h"
#include "restorations/crownbridge/CTovak_AngleDlg.h"
#include "restorations/crownbridge/CTovak_Main.h"
#include "support/CrownParameterJobs.h"
#include "support/MeshShapes.h"
#include "support/ToolTestSupport.h"

namespace {

namespace fs = std::filesystem;

// ---- the reader ---------------------------------------------------------------------

struct ReadCase {
    // Becomes the last part of the gtest test name through the lambda at the end of the table, so
    // it must be unique and hold only letters, digits and underscores.
    const char* name;
    const char* text;
    // False means the whole text is refused; the three lookup fields are then left empty and not
    // looked at.
    bool ok;
    const char* section;   // looked up when ok
    const char* key;
    const char* value;   // expected value of section/key ("" for missing)
};

class ParameterReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ParameterReaderTest, Reads)
{
    const ReadCase& c = GetParam();
    orvena::test::ToolDocument tools;
    CTovak_ParameterFile file;
    // Each row gets a new reader, so no sections carry over from one row to the next.
    EXPECT_EQ(file.ReadText(c.text, '='), c.ok ? 0 : -1);
    if (!c.ok) {
        // A refused text must leave nothing behind, not even the lines read before the bad one: in
        // "EmptyValue" the good Input line comes first and still has to be gone.
        EXPECT_TRUE(file.GetSections().empty());
        return;
    }
    EXPECT_EQ(file.GetValue(c.section, c.key), c.value);
}

// The separator is searched from the second character of a line. "==b=c" therefore splits at index
// 1 into key "=" and value "b=c", while "=value" has its only separator at index 0 and is refused.
// Comments are cut before the line is judged, so "Offset=;none" counts as an empty value and fails
// the same way as "Offset=". An empty text is no error; it just has no sections. The CR of a CR LF
// line end is dropped, but the blank in front of " true" stays.
INSTANTIATE_TEST_SUITE_P(
    Rules, ParameterReaderTest,
    ::testing::Values(
        ReadCase{"Plain", "[Params]\nInput=crown.asc\n", true, "Params", "Input", "crown.asc"},
        ReadCase{"CommentDropped", "[Params] ; job\nInput=crown.asc;the crown\n", true, "Params", "Input", "crown.asc"},
        ReadCase{"BlankBeforeCommentKept", "[Params]\nHorAngle=30 ;deg\n", true, "Params", "HorAngle", "30 "},
        ReadCase{"LeadingBlanksAndTabs", " \t[Params]\n\t  Input=a.sb\n", true, "Params", "Input", "a.sb"},
        ReadCase{"BlanksAroundSeparatorStay", "[Params]\nBuccalAxis0 = 1\n", true, "Params", "BuccalAxis0 ", " 1"},
        ReadCase{"BlanksAroundSeparatorNoPlainKey", "[Params]\nBuccalAxis0 = 1\n", true, "Params", "BuccalAxis0", ""},
        ReadCase{"SeparatorAfterFirstCharacter", "[Params]\n==b=c\n", true, "Params", "=", "b=c"},
        ReadCase{"FirstValueWins", "[Params]\nK=1\nK=2\n", true, "Params", "K", "1"},
        ReadCase{"SectionNamedAgainGoesOn", "[Params]\nA=1\n[Other]\nA=9\n[Params]\nB=2\nA=3\n", true, "Params", "B",
                 "2"},
        ReadCase{"SectionNamedAgainKeepsFirst", "[Params]\nA=1\n[Other]\nA=9\n[Params]\nA=3\n", true, "Params", "A",
                 "1"},
        ReadCase{"SectionNameToFirstBracket", "[Par]ams]x\nK=v\n", true, "Par", "K", "v"},
        ReadCase{"NamesCaseSensitive", "[params]\nK=v\n", true, "Params", "K", ""},
        ReadCase{"EmptyAndCommentLinesSkipped", "\n   \n; only a comment\n[Params]\n\t\nK=v\n", true, "Params", "K",
                 "v"},
        ReadCase{"CrLfLineEnds", "[Params]\r\nFullBlendingReduction= true\r\n", true, "Params", "FullBlendingReduction",
                 " true"},
        ReadCase{"EmptyText", "", true, "Params", "K", ""}, ReadCase{"SectionTooShort", "[\n", false, "", "", ""},
        ReadCase{"SectionWithoutBracket", "[Params\nK=v\n", false, "", "", ""},
        ReadCase{"SectionEmptyName", "[]\nK=v\n", false, "", "", ""},
        ReadCase{"EntryBeforeSection", "K=v\n[Params]\n", false, "", "", ""},
        ReadCase{"EntryTooShort", "[Params]\nK\n", false, "", "", ""},
        ReadCase{"EntryWithoutSeparator", "[Params]\nInput\n", false, "", "", ""},
        ReadCase{"SeparatorOnlyFirst", "[Params]\n=value\n", false, "", "", ""},
        ReadCase{"EmptyValue", "[Params]\nInput=crown.asc\nOffset=\n", false, "", "", ""},
        ReadCase{"EmptyValueBeforeComment", "[Params]\nOffset=;none\n", false, "", "", ""}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A decimal comma in the program's locale must not change how files read.
struct CommaPoint : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
    // The string holds one char of value 3, which means digit groups of three, so 1000 would print
    // as "1.000" in this locale.
    std::string do_grouping() const override { return "\3"; }
};

TEST(ParameterNumbers, ClassicLocaleWhateverTheProgramUses)
{
    orvena::test::ToolDocument tools;
    // The locale object takes over the facet and deletes it, so the new needs no matching delete.
    // The old global locale is kept to be put back at the end of the test.
    const std::locale previous = std::locale::global(std::locale(std::locale::classic(), new CommaPoint));
    CTovak_ParameterFile file;
    ASSERT_EQ(file.ReadText("[Params]\n"
                            "A=0.5\nB= 2.25 ;mm\nC=0,5\nD=1,5\nE=abc\nF=-3e1\nG=12abc\nH=\t7\nI=+4.5x\n"),
              0);
    struct Expect {
        const char* key;
        float value;
    };
    // Reading stops at the first character that cannot belong to the number: "0,5" gives 0, "1,5"
    // gives 1 and "12abc" gives 12. Leading blanks and tabs are skipped, and "-3e1" is read with
    // its exponent as -30. A value with no number at all, such as "abc", yields 0 and still counts
    // as success.
    for (const Expect& e :
         {Expect{"A", 0.5f}, Expect{"B", 2.25f}, Expect{"C", 0.0f}, Expect{"D", 1.0f}, Expect{"E", 0.0f},
          Expect{"F", -30.0f}, Expect{"G", 12.0f}, Expect{"H", 7.0f}, Expect{"I", 4.5f}}) {
        // Starts at a value no row expects, so a 0 result proves that the call wrote it.
        float value = 99.0f;
        EXPECT_EQ(file.GetFloat("Params", e.key, value), 0) << e.key;
        EXPECT_FLOAT_EQ(value, e.value) << e.key;
    }
    int number = 99;
    EXPECT_EQ(file.GetInt("Params", "G", number), 0);
    EXPECT_EQ(number, 12);
    EXPECT_EQ(file.GetInt("Params", "E", number), 0);
    EXPECT_EQ(number, 0);
    std::locale::global(previous);
    EXPECT_TRUE(tools.services.ui.Done());
}

TEST(ParameterNumbers, MissingKeyOrSectionIsReported)
{
    orvena::test::ToolDocument tools;
    CTovak_ParameterFile file;
    // The blank before the separator belongs to the key, so the stored key is "BuccalAxis0 " and a
    // lookup without the blank misses it.
    ASSERT_EQ(file.ReadText("[Params]\nBuccalAxis0 =1\n"), 0);
    tools.services.ui.ExpectMessage("Parser: BuccalAxis0: not found");
    // A missing section is reported by the key that was asked for, not by the section's name.
    tools.services.ui.ExpectMessage("Parser: ToothType: not found");
    float value = 5.0f;
    int number = 6;
    EXPECT_EQ(file.GetFloat("Params", "BuccalAxis0", value), -1);
    EXPECT_EQ(file.GetInt("Missing", "ToothType", number), -1);
    // On failure the caller's variables keep what they held, so a default set beforehand survives.
    EXPECT_EQ(value, 5.0f);
    EXPECT_EQ(number, 6);
    EXPECT_TRUE(tools.services.ui.Done());
}

TEST(ParameterFiles, ReadFromDiskAndFailures)
{
    // The process id in the name keeps test processes running at the same time out of each other's
    // folder.
    const fs::path folder = fs::temp_directory_path() / ("cparam_read_" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    {
        // The inner block closes the stream, which flushes the text to disk before it is read
        // back.
        std::ofstream out(folder / "job.log", std::ios::binary);
        out << "[Params]\r\nInput=crown.asc\r\n";
    }
    CTovak_ParameterFile file;
    EXPECT_EQ(file.Read(folder / "job.log"), 0);
    EXPECT_EQ(file.GetValue("Params", "Input"), "crown.asc");
    EXPECT_EQ(file.Read(folder / "missing.log"), -1);
    // The failed read also drops the sections loaded by the successful read before it, so old
    // values cannot be mistaken for the new file's.
    EXPECT_TRUE(file.GetSections().empty());
    EXPECT_EQ(file.Read(folder), -1);
    fs::remove_all(folder);
}

// Names in a file stay inside its folder whatever they begin with.
TEST(ParameterFiles, NamesResolveInsideTheFolder)
{
    const fs::path folder = "/data/jobs";
    EXPECT_EQ(CTovak_ParameterFile::ResolveRelative(folder, "crown.asc"), fs::path("/data/jobs/crown.asc"));
    EXPECT_EQ(CTovak_ParameterFile::ResolveRelative(folder, "sub/cop.sb"), fs::path("/data/jobs/sub/cop.sb"));
    // Plain path joining would give "/etc/passwd" here, because an absolute right side replaces
    // the left one. The leading slashes have to be removed before joining.
    EXPECT_EQ(CTovak_ParameterFile::ResolveRelative(folder, "/etc/passwd"), fs::path("/data/jobs/etc/passwd"));
    EXPECT_EQ(CTovak_ParameterFile::ResolveRelative(folder, "//x.asc"), fs::path("/data/jobs/x.asc"));
    // Compared as a string to pin the trailing slash, which shows up again in the import's message
    // when a job has no Input.
    EXPECT_EQ(CTovak_ParameterFile::ResolveRelative(folder, "").string(), "/data/jobs/");
    // Characters with a meaning to a shell are ordinary parts of the file name and come through
    // unchanged.
    EXPECT_EQ(CTovak_ParameterFile::ResolveRelative(folder, "$(rm -rf x);.asc"),
              fs::path("/data/jobs/$(rm -rf x)").string() + ";.asc");
}

// ---- the import ---------------------------------------------------------------------

class ParameterImportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come before the import, since the tests look for its log lines through LogText().
        tools.CaptureLog();
        ASSERT_TRUE(m_job.Ok());
    }
    // Run after each import test, so an expected message that did not appear fails the test even
    // if the body does not check for it.
    void TearDown() override { EXPECT_TRUE(tools.services.ui.Done()); }

    fs::path WriteJob(const std::string& lines, bool axes = true) { return m_job.WriteJob(lines, axes); }
    static std::string FullValues() { return orvena::test::ParameterJobFolder::FullValues(); }

    void Import(const fs::path& job, bool interactive)
    {
        // The import asks for its file as soon as it runs, so the answer has to be waiting.
        tools.services.ui.ExpectOpenFiles(std::vector<fs::path>{job});
        // Lives only for this call. The angle tool of an interactive job is used after it is gone,
        // so the tool must not depend on it.
        CTovak_Main main;
        if (interactive)
            main.ImportParametersInteractive();
        else
            main.ImportParameters();
        EXPECT_TRUE(tools.services.ui.FileDialogsDone());
    }

    std::vector<CORVAObject*> WithStatus(const std::string& status) const
    {
        return orvena::test::ObjectsWithStatus(doc, status);
    }

    int ObjectCount() const { return static_cast<int>(doc.GetObjects().GetCount()); }

    // Found by status and by name, the name being the file name without its extension. Returns
    // null when no such object is in the document or it is not a mesh.
    CObjTriMesh* Coping() const
    {
        for (CORVAObject* o : WithStatus("Imported"))
            if (o->GetName() == "coping")
                return dynamic_cast<CObjTriMesh*>(o);
        return nullptr;
    }

    // The result in the imported shape's place, well formed, with the undo step.
    CObjTriMesh* ExpectReducedCoping()
    {
        // Uses EXPECT with an early null return, because ASSERT cannot be used in a function that
        // returns a value. Callers must therefore check the pointer themselves. The name "crown"
        // is fixed below, so this only fits jobs whose Input is crown.asc.
        const std::vector<CORVAObject*> results = WithStatus("Reduced Coping");
        EXPECT_EQ(results.size(), 1u);
        if (results.size() != 1)
            return nullptr;
        auto* result = dynamic_cast<CObjTriMesh*>(results[0]);
        EXPECT_NE(result, nullptr);
        if (!result)
            return nullptr;
        EXPECT_EQ(result->GetName(), "crown");
        EXPECT_EQ(result->GetDisplayMode(), static_cast<int>(dispShadedExtras));
        EXPECT_EQ(result->GetMosaicIndex(), result->GetId());
        const orvena::test::MeshCheck check = orvena::test::CheckMesh(*result);
        EXPECT_TRUE(check.indicesInRange && check.noDegenerate && check.edgeManifold && check.oriented)
            << check.Describe();
        std::string label;
        EXPECT_EQ(doc.m_Undo.GetLabel(label), 1);
        EXPECT_EQ(label, "Reduced Coping");
        EXPECT_EQ(tools.services.status.Texts(0).back(), "Ready");
        return result;
    }

    // Declaration order matters here: the two references below bind to parts of m_job and tools,
    // so each owner has to be constructed first.
    orvena::test::ParameterJobFolder m_job{"cparam_import"};
    const fs::path& m_folder = m_job.Folder();
    orvena::test::ToolDocument tools;
    CORVADoc& doc = tools.doc;
};

// The full job: both shapes imported, the coping hidden in blue, the
// border cloud kept, the reduced coping in the shape's place outside the
// coping, the folder the new "DataPath"; Undo brings the imported shape back.
TEST_F(ParameterImportTest, FullReductionFromAFolder)
{
    // A path that differs from the job's folder, so the later check proves that the import changed
    // the setting.
    tools.app.m_Settings.m_strDataPath = "/nowhere";
    // No blank stands before the semicolon, as it would become part of the file name. The blank
    // after "FullBlendingReduction=" is what selects the full reduction.
    const fs::path job = WriteJob(
        "Input=crown.asc\nOffset=coping.asc; the minimum coping\nFullBlendingReduction= true\n" + FullValues());
    Import(job, false);
    EXPECT_EQ(tools.services.ui.FileDialogs().at(0).title, "Import Parameters");
    EXPECT_EQ(tools.app.m_Settings.m_strDataPath, m_folder.string());

    CObjTriMesh* result = ExpectReducedCoping();
    ASSERT_NE(result, nullptr);
    CObjTriMesh* coping = Coping();
    ASSERT_NE(coping, nullptr);
    EXPECT_EQ(coping->GetColor(), 0x0000FFu);
    EXPECT_EQ(coping->GetVisible(), 0);
    EXPECT_EQ(coping->GetMosaicIndex(), coping->GetId());
    EXPECT_EQ(orvena::test::CountInsideCoping(*result, *coping), 0);
    const std::vector<CORVAObject*> borders = WithStatus("Shape Border");
    ASSERT_EQ(borders.size(), 1u);
    EXPECT_EQ(borders[0]->GetName(), "crown");
    EXPECT_EQ(borders[0]->GetVisible(), 0);

    const std::string log = tools.LogText();
    EXPECT_NE(log.find("FULLY REDUCTION!\n"), std::string::npos);
    EXPECT_NE(log.find("buccal direction = 0.000  -1.000  0.000\n"), std::string::npos);
    EXPECT_NE(log.find("occlusal reduction = 0.500\n"), std::string::npos);
    EXPECT_EQ(log.find("PONTIC"), std::string::npos);

    doc.m_Undo.Undo();
    EXPECT_TRUE(WithStatus("Reduced Coping").empty());
    // Two again: the crown that the result had replaced, and the coping, which stayed in the
    // document all along.
    EXPECT_EQ(WithStatus("Imported").size(), 2u);
}

// "true" without the blank is the partial reduction; the pontic job has no
// offset coping and says so.
TEST_F(ParameterImportTest, PartialReductionOfAPontic)
{
    const fs::path job = WriteJob(
        "Input=pontic.asc\nFullBlendingReduction=true\nToothType=0\n"
        "VestibularBlendingThickness=0.3\nHorAngle=30\nVerAngle=110\n");
    Import(job, false);
    const std::string log = tools.LogText();
    EXPECT_NE(log.find("PONTIC\n"), std::string::npos);
    EXPECT_NE(log.find("PARTIAL REDUCTION FRONT!\n"), std::string::npos);
    EXPECT_NE(log.find("vertical angel = 110.000\n"), std::string::npos);
    EXPECT_EQ(log.find("FULLY"), std::string::npos);
    const std::vector<CORVAObject*> results = WithStatus("Reduced Coping");
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->GetName(), "pontic");
    // The only imported shape was replaced by the result, and without an Offset there is no coping
    // to remain.
    EXPECT_EQ(WithStatus("Imported").size(), 0u);
}

// A partial molar job on the stump: the coping stays outside the offset coping.
TEST_F(ParameterImportTest, PartialReductionOfAMolar)
{
    const fs::path job = WriteJob(orvena::test::ParameterJobFolder::PartialJob(2, "30", "70"));
    Import(job, false);
    EXPECT_NE(tools.LogText().find("PARTIAL REDUCTION MOLAR!\n"), std::string::npos);
    CObjTriMesh* result = ExpectReducedCoping();
    ASSERT_NE(result, nullptr);
    ASSERT_NE(Coping(), nullptr);
    EXPECT_EQ(orvena::test::CountInsideCoping(*result, *Coping()), 0);
}

// Files that end the import before anything is added.
TEST_F(ParameterImportTest, NothingAddedWhenAFileFails)
{
    // No "Input": the folder itself is tried.
    tools.services.ui.ExpectMessage("Importing " + m_folder.string() + "/failed");
    Import(WriteJob("Offset=coping.asc\n"), false);
    EXPECT_EQ(ObjectCount(), 0);

    // The crown file is named correctly here, yet it is not added either: both files have to load
    // before the document changes.
    tools.services.ui.ExpectMessage("Importing " + (m_folder / "missing.sb").string() + "failed");
    Import(WriteJob("Input=crown.asc\nOffset=missing.sb\n"), false);
    EXPECT_EQ(ObjectCount(), 0);

    // Blanks before a comment stay part of the name.
    tools.services.ui.ExpectMessage("Importing " + (m_folder / "coping.asc ").string() + "failed");
    Import(WriteJob("Input=crown.asc\nOffset=coping.asc ; the coping\n"), false);
    EXPECT_EQ(ObjectCount(), 0);

    // An empty "Offset" makes the file unreadable.
    tools.services.ui.ExpectMessageStartingWith("Cannot read the parameter file");
    Import(WriteJob("Input=crown.asc\nOffset=\n"), false);
    EXPECT_EQ(ObjectCount(), 0);

    // No dialog answer: nothing happens.
    tools.services.ui.ExpectOpenFiles(std::vector<fs::path>{});
    CTovak_Main main;
    main.ImportParameters();
    EXPECT_EQ(ObjectCount(), 0);
    EXPECT_TRUE(tools.services.ui.Done());
}

// A missing key or a bad angle ends the import; what was added stays and no
// result is built.
TEST_F(ParameterImportTest, MissingKeysAndBadAnglesEndTheImport)
{
    struct Case {
        std::string lines;
        bool axes;
        std::string message;
    };
    const std::string partial = "Input=crown.asc\nOffset=coping.asc\nToothType=0\nVestibularBlendingThickness=0.3\n";
    // The first row leaves out the standard axes, so its misspelt key is the only one there. The
    // third row has no FullBlendingReduction, which is not an error: the job goes on as a partial
    // one and stops at ToothType. The angle rows lie just outside the accepted ranges, 0 to 90
    // horizontally and up to 180 vertically.
    const std::vector<Case> cases = {
        {"Input=crown.asc\nOffset=coping.asc\nBuccalAxis0 = 0\n", false, "Parser: BuccalAxis0: not found"},
        {"Input=crown.asc\nOffset=coping.asc\nFullBlendingReduction= true\nMesialBlendingThickness=0.3\n", true,
         "Parser: DistalBlendingThickness: not found"},
        {"Input=crown.asc\nOffset=coping.asc\nVestibularBlendingThickness=0.3\n", true, "Parser: ToothType: not found"},
        {partial + "HorAngle=90.5\nVerAngle=110\n", true, "Invalid horicontal angle!"},
        {partial + "HorAngle=-1\nVerAngle=110\n", true, "Invalid horicontal angle!"},
        {partial + "HorAngle=30\nVerAngle=180.5\n", true, "Invalid vertical angle!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        tools.services.ui.ExpectMessage(c.message);
        // The rows share one document and nothing is removed between them, so the count is
        // compared with its value before each import.
        const int before = ObjectCount();
        Import(WriteJob(c.lines, c.axes), false);
        // The three are the shape, the offset coping and the shape's border cloud.
        EXPECT_EQ(ObjectCount(), before + 3);
        EXPECT_TRUE(WithStatus("Reduced Coping").empty());
    }
}

// The bounds themselves are angles the finder is given.
TEST_F(ParameterImportTest, BoundaryAnglesAreAccepted)
{
    Import(WriteJob(orvena::test::ParameterJobFolder::PartialJob(0, "90", "180")), false);
    EXPECT_NE(tools.LogText().find("horicontal angel = 90.000\nvertical angel = 180.000\n"), std::string::npos);
    ExpectReducedCoping();
}

// The interactive partial job opens the angle tool with the angles cut to
// whole degrees; its OK builds the coping into the shape's place.
TEST_F(ParameterImportTest, InteractivePartialOpensTheAngleTool)
{
    // Fractions that rounding would raise to 31 and 100, so the 30 and 99 below prove that they
    // are cut off.
    const fs::path job = WriteJob(orvena::test::ParameterJobFolder::PartialJob(0, "30.7", "99.5"));
    Import(job, true);
    auto* tool = dynamic_cast<CTovak_AngleDlg*>(tools.views.Current());
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->GetHorizontalAngle(), 30);
    EXPECT_EQ(tool->GetVerticalAngle(), 99);
    // Opening the tool computes the curve exactly once, with both angles already set.
    EXPECT_EQ(tool->GetCurveUpdateCount(), 1);
    EXPECT_GT(tool->GetCurve().GetNumPoints(), 0);
    // Until OK is pressed the document holds no result.
    EXPECT_TRUE(WithStatus("Reduced Coping").empty());
    tool->OnOK();
    EXPECT_EQ(tools.views.Current(), nullptr);
    CObjTriMesh* result = ExpectReducedCoping();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(orvena::test::CountInsideCoping(*result, *Coping()), 0);
}

// The interactive full job smooths the result onto the shape.
TEST_F(ParameterImportTest, InteractiveFullReduction)
{
    Import(WriteJob("Input=crown.asc\nOffset=coping.asc\nFullBlendingReduction= true\n" + FullValues()), true);
    CObjTriMesh* result = ExpectReducedCoping();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(orvena::test::CountInsideCoping(*result, *Coping()), 0);
}

}   // namespace
