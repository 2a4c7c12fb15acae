// The customizing dialog: the logo under any case of its name, packages
// listed by display name, imports that replace case variants, copies and
// deletions that fail and are reported.

#include "tray/wizard/CKerbixCustomizingDlg.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "core/CORVAAfxObject.h"
#include "core/CORVAApp.h"
#include "document/ZipKit.h"
#include "objects/document/CORVADoc.h"
#include "objects/document/CORVAView.h"
#include "support/MonitorCapture.h"

namespace {

namespace fs = std::filesystem;
using orvena::platform::MsgResult;

class CustomizingDlgTest : public ::testing::Test {
protected:
    // The dialog works on the folders of the test environment. Only the source folder is made
    // here; a test that places files in the custom data folder has to see that it exists.
    CustomizingDlgTest()
    {
        app.m_strCommonDocumentsFolder = capture.services.env.commonDocumentsFolder.string();
        CORVAApp::SetCurrent(&app);
        dlg.m_pApp = &app;
        dlg.onFilesChanged = [this] { ++changes; };
        fs::create_directories(Sources());
    }
    // Runs before the members are destroyed, so the current application never points to an app
    // that is gone.
    ~CustomizingDlgTest() override { CORVAApp::SetCurrent(nullptr); }

    fs::path Folder() const { return capture.services.env.commonDocumentsFolder / "OccluraCustomData"; }
    fs::path Sources() const { return capture.services.env.userDataFolder / "chosen"; }

    // Writes an archive whose info.txt has the display name on its second line, which is the text
    // the dialog lists. With readable = false it is written under another password, giving a
    // package that can be copied but not read.
    fs::path Package(const fs::path& path, const std::string& displayName, bool readable = true)
    {
        orvena::document::ZipWriter writer(readable ? app.m_Settings.GetPasswords().m_strCustom2 : "wrong password");
        const std::string info = "-1\r\n" + displayName + "\r\n2\r\n";
        writer.AddEntry("info.txt", std::vector<uint8_t>(info.begin(), info.end()));
        std::vector<uint8_t> archive;
        EXPECT_TRUE(writer.Finish(archive));
        // Makes the target folder as well. Bitmap does not, so a test writing straight into the
        // custom data folder has to call Package first or create the folder itself.
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(archive.data()), static_cast<std::streamsize>(archive.size()));
        return path;
    }
    fs::path Bitmap(const fs::path& path, const std::string& content)
    {
        std::ofstream(path, std::ios::binary) << content;
        return path;
    }
    std::vector<std::string> FolderNames() const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(Folder()))
            names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order. The sort goes by character code, so capitals
        // come first: Handle.kxg, Locked.kxg, logo.kxl.
        std::sort(names.begin(), names.end());
        return names;
    }

    // The order of the members matters: ui refers into capture, and the override takes the
    // addresses of doc, view and app, so these have to be built earlier and destroyed later.
    orvena::test::MonitorCapture capture;
    orvena::platform::testing::ScriptedUi& ui = capture.services.ui;
    CORVAApp app;
    CORVADoc doc;
    CORVAView view;
    CORVAAfxObject::ScopedOverride afx{&doc, &view, &app};
    CKerbixCustomizingDlg dlg;
    int changes = 0;
};

TEST_F(CustomizingDlgTest, ImportCopiesLogoAndPackagesAndListsReadableOnes)
{
    dlg.OnInitDialog();
    EXPECT_TRUE(dlg.m_Lines.empty());
    ui.ExpectOpenFiles([&](const orvena::platform::FileDialogRequest& r, std::vector<fs::path>& files) {
        EXPECT_EQ(r.title, "Import Elements");
        EXPECT_TRUE(r.allowMultiple);
        EXPECT_EQ(r.filters.at(0).first, "Custom Elements (*.kxl;*.kxg)");
        EXPECT_EQ(r.filters.at(0).second, "*.kxl;*.kxg");
        // Four kinds of input in one go: a logo under another name and an upper-case extension, a
        // readable package, an unreadable one, and a file of a foreign type.
        files = {Bitmap(Sources() / "MyLab.KXL", "BM1"), Package(Sources() / "Handle.kxg", "Big Handle"),
                 Package(Sources() / "Locked.kxg", "Unreadable", false), Bitmap(Sources() / "notes.txt", "x")};
        return true;
    });
    dlg.OnImportElements();
    EXPECT_TRUE(ui.FileDialogsDone());
    EXPECT_TRUE(ui.Done());
    // The logo is stored under the fixed name logo.kxl whatever its source was called. The text
    // file is left out without a message, and the unreadable package is copied but gets no line in
    // the list.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"Handle.kxg", "Locked.kxg", "logo.kxl"}));
    EXPECT_EQ(dlg.m_Lines, (std::vector<std::string>{"Logo", "Big Handle"}));
    EXPECT_EQ(dlg.m_ItemPaths.at(0), (Folder() / "logo.kxl").string());
    // One notification for the whole import, not one per file. The count 1/2 below is for packages
    // only: of Handle and Locked just the first can be read.
    EXPECT_EQ(changes, 1);
    EXPECT_TRUE(capture.Contains("Imported Geometries: 1/2"));

    ui.ExpectOpenFiles(std::vector<fs::path>{});   // Cancel changes nothing
    dlg.OnImportElements();
    EXPECT_EQ(changes, 1);
}

TEST_F(CustomizingDlgTest, CaseVariantsNameOneFile)
{
    fs::create_directories(Folder());
    Bitmap(Folder() / "Logo.kxl", "old");
    Package(Folder() / "HANDLE.KXG", "Old Handle");
    dlg.OnInitDialog();
    EXPECT_EQ(dlg.m_Lines, (std::vector<std::string>{"Logo", "Old Handle"}));
    // An existing logo is found under its own spelling, and the path keeps that spelling, which
    // matters where file names are case-sensitive.
    EXPECT_EQ(dlg.m_ItemPaths.at(0), (Folder() / "Logo.kxl").string());

    EXPECT_TRUE(dlg.ImportFiles({Bitmap(Sources() / "new.kxl", "new"), Package(Sources() / "handle.kxg", "New")}));
    EXPECT_TRUE(ui.Done());
    // A plain copy on a case-sensitive file system would leave HANDLE.KXG beside handle.kxg. The
    // old variant has to go, and the package takes the spelling of the new file. No question is
    // asked before replacing, as no message was scripted.
    EXPECT_EQ(FolderNames(), (std::vector<std::string>{"handle.kxg", "logo.kxl"}));
    EXPECT_EQ(dlg.m_Lines, (std::vector<std::string>{"Logo", "New"}));
    std::ifstream in(Folder() / "logo.kxl");
    std::string content;
    in >> content;
    EXPECT_EQ(content, "new");
}

TEST_F(CustomizingDlgTest, FailedCopyIsReportedAndTheOthersGoIn)
{
    const fs::path missing = Sources() / "gone.kxg";
    ui.ExpectMessage("These files could not be copied:\n" + missing.string());
    // The result is false as soon as one file fails, yet the failure comes first in the list and
    // the package after it still goes in.
    EXPECT_FALSE(dlg.ImportFiles({missing, Package(Sources() / "ok.kxg", "Fine")}));
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"ok.kxg"});
    EXPECT_EQ(dlg.m_Lines, std::vector<std::string>{"Fine"});
}

TEST_F(CustomizingDlgTest, DeleteAsksOnceAndReportsWhatStays)
{
    Package(Folder() / "a.kxg", "A");
    Package(Folder() / "b.kxg", "B");
    Bitmap(Folder() / "logo.kxl", "BM");
    dlg.OnInitDialog();
    ASSERT_EQ(dlg.m_Lines, (std::vector<std::string>{"Logo", "A", "B"}));

    // The Delete key counts as handled even with nothing selected, while other keys such as 'A'
    // are passed on.
    EXPECT_TRUE(dlg.PreTranslateKeyDown(CKerbixCustomizingDlg::KeyDelete));   // nothing selected: no question
    EXPECT_FALSE(dlg.PreTranslateKeyDown('A'));
    EXPECT_TRUE(ui.Done());

    // The selection holds row numbers of m_Lines: 0 is the logo and 2 is package B. It is set only
    // once, so the second attempt relies on it surviving the answer No.
    dlg.m_Selection = {0, 2};
    ui.ExpectMessage("Do you really want to delete these elements?", MsgResult::No);
    dlg.DeleteSelectedElements();
    EXPECT_EQ(FolderNames().size(), 3u);

    // A file that went away meanwhile cannot be deleted: it is named.
    fs::remove(Folder() / "b.kxg");
    ui.ExpectMessage("Do you really want to delete these elements?", MsgResult::Yes);
    // The missing b.kxg must not stop the rest: the logo selected with it is still deleted.
    ui.ExpectMessage("These files could not be deleted:\n" + (Folder() / "b.kxg").string());
    dlg.DeleteSelectedElements();
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(FolderNames(), std::vector<std::string>{"a.kxg"});
    EXPECT_EQ(dlg.m_Lines, std::vector<std::string>{"A"});
    // The rows have been listed afresh, so old row numbers would point at other elements. The
    // count of 1 shows that the answer No reported no change and that a partly failed deletion
    // did.
    EXPECT_TRUE(dlg.m_Selection.empty());
    EXPECT_EQ(changes, 1);
}

// Links placed at the names a copy might use on its way in are left as they
// are, and what they point to is never written; a FIFO chosen as a source is
// refused at once.
TEST_F(CustomizingDlgTest, AnImportNeverWritesThroughALinkInTheFolderNorWaitsOnAFifo)
{
    fs::create_directories(Folder());
    const fs::path outside = capture.services.env.userDataFolder / "outside";
    fs::create_directories(outside);
    for (const char* name : {"logo.kxl.tmp", "Handle.kxg.tmp"}) {
        Bitmap(outside / name, "not yours");
        fs::create_symlink(outside / name, Folder() / name);
    }
    const fs::path fifo = Sources() / "pipe.kxg";
    // Opening a FIFO for reading normally waits until someone opens it for writing. Nobody does
    // here, so an import that opened it that way would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    ui.ExpectMessage("These files could not be copied:\n" + fifo.string());
    EXPECT_FALSE(
        dlg.ImportFiles({Bitmap(Sources() / "lab.kxl", "BM-new"), Package(Sources() / "Handle.kxg", "Handle"), fifo}));
    EXPECT_TRUE(ui.Done());
    for (const char* name : {"logo.kxl.tmp", "Handle.kxg.tmp"}) {
        std::ifstream in(outside / name);
        std::stringstream text;
        // Reads the whole file, since the text has spaces and >> into a string would stop after
        // the first word.
        text << in.rdbuf();
        EXPECT_EQ(text.str(), "not yours") << name;
    }
    // symlink_status looks at the entry itself and does not follow it. A plain status would also
    // report a regular file for a link to one, and the check would prove nothing.
    EXPECT_EQ(fs::symlink_status(Folder() / "logo.kxl").type(), fs::file_type::regular);
    EXPECT_EQ(fs::symlink_status(Folder() / "Handle.kxg").type(), fs::file_type::regular);
    EXPECT_EQ(fs::symlink_status(Folder() / "logo.kxl.tmp").type(), fs::file_type::symlink);
    std::ifstream logo(Folder() / "logo.kxl");
    std::string content;
    logo >> content;
    EXPECT_EQ(content, "BM-new");
    EXPECT_EQ(dlg.m_Lines, (std::vector<std::string>{"Logo", "Handle"}));
    // Directory iteration leaves out the entries "." and "..", so a name beginning with a dot
    // could only be a file the import had left there.
    for (const std::string& name : FolderNames())
        EXPECT_NE(name.front(), '.') << name;   // no temporary file left behind
}

}   // namespace
