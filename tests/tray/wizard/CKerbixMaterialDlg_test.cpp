// The material definitions: the built-in entry, the INI files written with
// their other keys kept, the overwrite question, deletion and the names that
// are refused.

#include "tray/wizard/CKerbixMaterialDlg.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "platform/DialogModel.h"
#include "support/MonitorCapture.h"

namespace {

namespace fs = std::filesystem;
using orvena::platform::DialogModel;
using orvena::platform::MsgResult;

// Reads in binary mode so the "\r\n" pairs stay in the text and the searches below can match them.
// A file that does not exist gives an empty string rather than an error.
std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Members are built in declaration order and destroyed in reverse, and the order matters here:
// capture comes first because ui is a reference into it, and doc, view and app come before afx,
// which takes their addresses.
class MaterialDlgTest : public ::testing::Test {
protected:
    // Runs once all members exist. It points the app at the captured documents folder, so the
    // dialog looks for materials in the same place that Folder() names.
    MaterialDlgTest()
    {
        app.m_strCommonDocumentsFolder = capture.services.env.commonDocumentsFolder.string();
        CORVAApp::SetCurrent(&app);
        dlg.m_pApp = &app;
    }
    // Clears the current-app pointer while app is still alive, so nothing is left pointing at a
    // destroyed member when the next test starts.
    ~MaterialDlgTest() override { CORVAApp::SetCurrent(nullptr); }

    fs::path Folder() const { return capture.services.env.commonDocumentsFolder / "OccluraMaterials"; }
    // Queues the answer to the name dialog, so it has to be called before SaveMaterial(). The name
    // is captured by value because the callback runs later, after this function's argument may be
    // gone. Passing ok = false plays a Cancel.
    void AnswerName(const std::string& name, bool ok = true)
    {
        ui.ExpectDialog(CKerbixMatNameDlg::IDD, [name, ok](DialogModel& m) {
            m.SetText(CKerbixMatNameDlg::IDC_NAME, name);
            return ok;
        });
    }

    orvena::test::MonitorCapture capture;
    orvena::platform::testing::ScriptedUi& ui = capture.services.ui;
    CORVAApp app;
    CORVADoc doc;
    CORVAView view;
    CORVAAfxObject::ScopedOverride afx{&doc, &view, &app};
    CKerbixMaterialDlg dlg;
};

TEST_F(MaterialDlgTest, NoFolderGivesOnlyTheDefaultsFormatted)
{
    ASSERT_TRUE(dlg.OnInitDialog());
    EXPECT_EQ(dlg.m_Materials, std::vector<std::string>{"*** Default ***"});
    // m_FieldText is keyed by the control's number. The built-in entry fills it with text of three
    // decimals, while values from a file are shown as they were written.
    EXPECT_EQ(dlg.m_FieldText[1832], "2.000");
    EXPECT_EQ(dlg.m_FieldText[1088], "2.500");
    EXPECT_EQ(dlg.m_FieldText[1834], "0.000");
    EXPECT_EQ(dlg.m_nBeadingType, CKerbixMaterialDlg::Both);
    EXPECT_TRUE(capture.Contains("Imported Materials: 0\n"));
}

TEST_F(MaterialDlgTest, StoreWritesSixteenKeysInOrderAndKeepsOtherContent)
{
    fs::create_directories(Folder());
    {
        std::ofstream out(Folder() / "Soft.ocm", std::ios::binary);
        // The seed mixes a comment, a known key, an unknown key and a second section, so that each
        // kind of foreign content can be looked for after the store.
        out << "; made by hand\r\n[Materials]\r\nGenThickness=9\r\nVendorNote=keep me\r\n[Other]\r\nX=1\r\n";
    }
    dlg.OnInitDialog();
    ASSERT_EQ(dlg.m_Materials, (std::vector<std::string>{"*** Default ***", "Soft"}));
    // Index 0 is the built-in entry, so the first file is at index 1.
    dlg.OnSelChangeMaterial(1);
    EXPECT_EQ(dlg.m_FieldText[1832], "9");
    EXPECT_EQ(dlg.m_FieldText[1833], "");   // a missing key loads empty
    dlg.m_FieldText[1832] = " 2,5abc";      // stored as typed
    dlg.m_nBeadingType = CKerbixMaterialDlg::Outside;
    AnswerName("Soft");
    // The name dialog comes first and the question second, because only the entered name shows
    // that Soft.ocm is already there.
    ui.ExpectMessage("Material already exists. Do you want to overwrite it?", MsgResult::Yes);
    dlg.SaveMaterial();
    EXPECT_TRUE(ui.Done());

    const std::string text = ReadAll(Folder() / "Soft.ocm");
    EXPECT_NE(text.find("; made by hand"), std::string::npos);
    EXPECT_NE(text.find("VendorNote=keep me"), std::string::npos);
    EXPECT_NE(text.find("[Other]\r\nX=1"), std::string::npos);
    // The blank after the equals sign shows that the typed text goes into the file unchanged, with
    // its comma and letters: 9 becomes " 2,5abc".
    EXPECT_NE(text.find("GenThickness= 2,5abc"), std::string::npos);
    EXPECT_NE(text.find("BeadingType=1"), std::string::npos);
    // New keys follow in the file format's order.
    size_t last = 0;
    for (const auto& f : CKerbixMaterialDlg::Fields()) {
        // This key was already in the seed file and so is not among the newly added ones whose
        // order is checked.
        if (std::string(f.key) == "GenThickness")
            continue;
        // The leading line break ties the match to the start of a line, so a key that is merely
        // the tail of a longer key is not taken for it.
        const size_t at = text.find(std::string("\r\n") + f.key + "=");
        ASSERT_NE(at, std::string::npos) << f.key;
        EXPECT_GT(at, last) << f.key;
        last = at;
    }
    // A failed search would give npos, which is larger than every position; the check relies on
    // BeadingType=1 having been found above.
    EXPECT_GT(text.find("BeadingType="), last);
    EXPECT_FALSE(fs::exists(Folder() / "Soft.ocm.tmp"));

    EXPECT_EQ(dlg.m_nSelected, 1);
    // The field held " 2,5abc" before the store. The lost blank shows that the stored file was
    // read back into the fields.
    EXPECT_EQ(dlg.m_FieldText[1832], "2,5abc");   // the profile read drops the blanks
    EXPECT_EQ(dlg.m_nBeadingType, CKerbixMaterialDlg::Outside);
}

TEST_F(MaterialDlgTest, NewNameRoundTripsAndListsInNameOrder)
{
    dlg.OnInitDialog();
    dlg.m_FieldText[1801] = "3.25";
    dlg.m_nBeadingType = CKerbixMaterialDlg::Inside;
    AnswerName("Zeta");
    dlg.SaveMaterial();
    AnswerName("alpha");
    dlg.SaveMaterial();
    ASSERT_TRUE(ui.Done());
    // The order is by character code, not by alphabet: 'Z' (90) comes before 'a' (97), although
    // alpha was stored last.
    EXPECT_EQ(dlg.m_Materials, (std::vector<std::string>{"*** Default ***", "Zeta", "alpha"}));
    // A store selects the entry it wrote, here alpha at index 2 behind the default and Zeta.
    EXPECT_EQ(dlg.m_nSelected, 2);

    dlg.OnSelChangeMaterial(0);
    EXPECT_EQ(dlg.m_FieldText[1801], "1.500");
    dlg.OnSelChangeMaterial(1);
    EXPECT_EQ(dlg.m_FieldText[1801], "3.25");
    EXPECT_EQ(dlg.m_nBeadingType, CKerbixMaterialDlg::Inside);
}

TEST_F(MaterialDlgTest, DefaultEntryProposesMaterialAndNoKeepsTheFile)
{
    fs::create_directories(Folder());
    {
        // The unnamed stream is destroyed at the end of the statement, so the file is flushed and
        // closed before the dialog lists the folder.
        std::ofstream(Folder() / "Material.ocm") << "[Materials]\nGenThickness=4\n";
    }
    dlg.OnInitDialog();
    // The callback checks the proposed name and accepts it untouched, so the proposal itself
    // collides with the file made above.
    ui.ExpectDialog(CKerbixMatNameDlg::IDD, [](DialogModel& m) {
        EXPECT_EQ(m.GetText(CKerbixMatNameDlg::IDC_NAME), "Material");
        return true;
    });
    ui.ExpectMessage("Material already exists. Do you want to overwrite it?", MsgResult::No);
    dlg.SaveMaterial();
    EXPECT_TRUE(ui.Done());
    // Comparing the whole content, plain "\n" line ends included, shows that answering No leaves
    // the file byte for byte as it was.
    EXPECT_EQ(ReadAll(Folder() / "Material.ocm"), "[Materials]\nGenThickness=4\n");

    AnswerName("Other", false);   // Cancel in the name dialog
    dlg.SaveMaterial();
    EXPECT_FALSE(fs::exists(Folder() / "Other.ocm"));
}

TEST_F(MaterialDlgTest, UnknownBeadingTypeLeavesTheRadioButtons)
{
    fs::create_directories(Folder());
    {
        // Section and key are in lower case on purpose: names are matched without regard to case.
        // The value 3 stands for no known beading type.
        std::ofstream(Folder() / "B.ocm") << "[materials]\nbeadingtype=3\nBeadingHeight=0.7\n";
    }
    dlg.OnInitDialog();
    // Set to something other than the initial Both, so that an untouched choice can be told from
    // one reset to the default.
    dlg.m_nBeadingType = CKerbixMaterialDlg::Outside;
    dlg.OnSelChangeMaterial(1);
    // Proves that the file was read, so the unchanged beading type below is not just the result of
    // a failed load.
    EXPECT_EQ(dlg.m_FieldText[1636], "0.7");
    EXPECT_EQ(dlg.m_nBeadingType, CKerbixMaterialDlg::Outside);
}

TEST_F(MaterialDlgTest, DeleteRemovesWithoutAskingAndShowsDefaults)
{
    dlg.OnInitDialog();
    dlg.DeleteMaterial();   // the default entry: nothing
    AnswerName("Gone");
    // The store also selects the new entry, which is why the next DeleteMaterial() acts on Gone
    // and not on the default.
    dlg.SaveMaterial();
    ASSERT_TRUE(fs::exists(Folder() / "Gone.ocm"));
    dlg.DeleteMaterial();
    EXPECT_TRUE(ui.Done());
    EXPECT_FALSE(fs::exists(Folder() / "Gone.ocm"));
    EXPECT_EQ(dlg.m_nSelected, 0);
    EXPECT_EQ(dlg.m_Materials.size(), 1u);
    EXPECT_EQ(dlg.m_FieldText[1832], "2.000");
}

TEST_F(MaterialDlgTest, RefusedNamesWriteNothing)
{
    // Covers the empty name, dot names, separators, a control character, a colon, a trailing dot
    // and the Windows device names, which are refused in either case and also with an extension,
    // as in nul.txt.
    for (const char* name : {"", "..", ".", "a/b", "a\\b", "x\ty", "con", "COM1", "nul.txt", "a:b", "end."}) {
        EXPECT_FALSE(CKerbixMaterialDlg::IsValidMaterialName(name)) << name;
    }
    // The counterparts: an inner dot or blank is fine, and "console" and "com" merely resemble
    // device names.
    for (const char* name : {"Soft 2", "Hart-1.5mm", "Material", "console", "com"})
        EXPECT_TRUE(CKerbixMaterialDlg::IsValidMaterialName(name)) << name;

    dlg.OnInitDialog();
    // Joined to Folder() this would lead one level up, to the escape.ocm in the documents folder
    // that is looked for below.
    AnswerName("../escape");
    ui.ExpectMessage(
        "Please enter a name without path separators, control characters or the characters < > : \" | ? *!");
    dlg.SaveMaterial();
    EXPECT_TRUE(ui.Done());
    EXPECT_FALSE(fs::exists(capture.services.env.commonDocumentsFolder / "escape.ocm"));
    // The folder itself is still absent, so the refusal comes before anything is created on disk.
    EXPECT_FALSE(fs::exists(Folder()));
}

TEST_F(MaterialDlgTest, FailedWriteIsReported)
{
    fs::create_directories(Folder());
    dlg.OnInitDialog();
    AnswerName("Locked");
    ui.ExpectMessage("The material could not be stored in\n" + (Folder() / "Locked.ocm").string());
    // No file may grow past one byte: the write fails as on a full disk.
    struct rlimit old {};
    ::getrlimit(RLIMIT_FSIZE, &old);
    struct rlimit limited = old;
    // Lowers just the soft limit; the hard limit stays, so the old value can be set again without
    // special rights.
    limited.rlim_cur = 1;
    // By default SIGXFSZ ends the process. With it ignored, the write returns an error that the
    // dialog can report.
    const auto previous = ::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &limited);
    // The limit holds for the whole process, so it surrounds this single call and is lifted before
    // any check could produce output.
    dlg.SaveMaterial();
    ::setrlimit(RLIMIT_FSIZE, &old);
    ::signal(SIGXFSZ, previous);
    EXPECT_TRUE(ui.Done());
    EXPECT_FALSE(fs::exists(Folder() / "Locked.ocm"));
    // An empty folder means that neither a partial target nor a temporary file stayed behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 0);
}

// A link placed where a save might put its temporary file is left as it is,
// and what it points to is never written.
TEST_F(MaterialDlgTest, ASaveNeverWritesThroughALinkInTheFolder)
{
    fs::create_directories(Folder());
    const fs::path outside = capture.services.env.userDataFolder / "outside.txt";
    fs::create_directories(outside.parent_path());
    std::ofstream(outside, std::ios::binary) << "not yours";
    fs::create_symlink(outside, Folder() / "Test.ocm.tmp");
    dlg.OnInitDialog();
    dlg.m_FieldText[1801] = "3.25";
    AnswerName("Test");
    dlg.SaveMaterial();
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(ReadAll(outside), "not yours");
    // symlink_status() looks at the link itself, where status() would follow it to outside.txt.
    EXPECT_EQ(fs::symlink_status(Folder() / "Test.ocm.tmp").type(), fs::file_type::symlink);
    EXPECT_EQ(fs::symlink_status(Folder() / "Test.ocm").type(), fs::file_type::regular);
    EXPECT_NE(ReadAll(Folder() / "Test.ocm").find("=3.25"), std::string::npos);
    // Exactly two entries, the planted link and Test.ocm: the save left no temporary file of its
    // own.
    EXPECT_EQ(std::distance(fs::directory_iterator(Folder()), fs::directory_iterator()), 2);
}

// A listed material that cannot be a material file (larger than one can be,
// or a link) is neither read whole when selected nor overwritten by a
// store under its name: both say so, and the file stays as it is.
TEST_F(MaterialDlgTest, AMaterialFileThatCannotBeOneIsReportedAndKept)
{
    fs::create_directories(Folder());
    const fs::path outside = capture.services.env.userDataFolder / "outside.ocm";
    fs::create_directories(outside.parent_path());
    std::ofstream(outside, std::ios::binary) << "[Materials]\r\nGenThickness=7\r\n";
    // make is a std::function because one of the two lambdas captures the outside path, which a
    // plain function pointer could not hold.
    struct Case {
        const char* what;
        const char* name;
        std::function<void(const fs::path&)> make;
    };
    const Case cases[] = {
        {"one byte past the bound without a line end", "Huge",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << std::string(CKerbixMaterialDlg::MaxFileBytes + 1, 'x');
         }},
        {"link to a file elsewhere", "Linked", [&](const fs::path& p) { fs::create_symlink(outside, p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path path = Folder() / (std::string(c.name) + ".ocm");
        c.make(path);
        const auto type = fs::symlink_status(path).type();
        // file_size() follows links, so for the linked case this is the size of the file
        // elsewhere, while the type above belongs to the link.
        const auto size = fs::file_size(path);
        dlg.OnInitDialog();
        // Looked up by name because the files of earlier rounds stay in the folder and shift the
        // positions.
        const auto at = std::find(dlg.m_Materials.begin(), dlg.m_Materials.end(), c.name);
        ASSERT_NE(at, dlg.m_Materials.end());
        ui.ExpectMessage("The material could not be read:\n" + path.string());
        dlg.OnSelChangeMaterial(static_cast<int>(at - dlg.m_Materials.begin()));
        EXPECT_TRUE(ui.Done());
        EXPECT_EQ(dlg.m_FieldText[1832], "");   // nothing of it is taken

        dlg.m_FieldText[1832] = "2.0";
        AnswerName(c.name);
        // Two messages in this order: the overwrite is confirmed first, and the store then fails,
        // so even a Yes does not replace such a file.
        ui.ExpectMessage("Material already exists. Do you want to overwrite it?", MsgResult::Yes);
        ui.ExpectMessage("The material could not be stored in\n" + path.string());
        dlg.SaveMaterial();
        EXPECT_TRUE(ui.Done());
        EXPECT_EQ(fs::symlink_status(path).type(), type);
        EXPECT_EQ(fs::file_size(path), size);
    }
    EXPECT_EQ(ReadAll(outside), "[Materials]\r\nGenThickness=7\r\n");
    // A file at the bound is still one.
    std::ofstream(Folder() / "Edge.ocm", std::ios::binary)
        << "[Materials]\r\nGenThickness=4\r\n;" << std::string(CKerbixMaterialDlg::MaxFileBytes - 30, 'x');
    // The text before the padding is 30 bytes long: 13 for the section line, 16 for the key line
    // and 1 for the semicolon. With MaxFileBytes - 30 filler bytes the file is exactly at the
    // bound.
    ASSERT_EQ(fs::file_size(Folder() / "Edge.ocm"), CKerbixMaterialDlg::MaxFileBytes);
    dlg.OnInitDialog();
    const auto edge = std::find(dlg.m_Materials.begin(), dlg.m_Materials.end(), "Edge");
    ASSERT_NE(edge, dlg.m_Materials.end());
    dlg.OnSelChangeMaterial(static_cast<int>(edge - dlg.m_Materials.begin()));
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(dlg.m_FieldText[1832], "4");
}

}   // namespace
