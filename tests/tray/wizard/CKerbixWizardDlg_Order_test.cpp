// The tray wizard's order data headless: the fields of step 0 for a new order
// with and without a job file, the material code read back within the
// library's bounds, and step 1's automatic import of the job's scan.
#include <fstream>
#include <regex>

#include "document/CCastIO.h"
#include "tray/KerbixWizardTestSupport.h"

namespace {

using namespace orvena::test;

// The dialog is built by hand for each row because the start-up flag has to be set between
// construction and Create, so that step 0 is filled with the flag already in place.
TEST_F(KerbixWizardTest, NewOrderFieldsWithAndWithoutAJobFile)
{
    // The counter appears in the rows below as a job number padded to five digits, so 42 is
    // expected as "00042".
    td.app.m_Settings.m_nJobCounter = 42;
    td.app.m_strUserName = "lab";
    JobRecord& job = td.app.m_JobRecord;
    struct Row {
        bool jobFile;
        std::string orderNumber, technician, patient, customer;
        std::string jobId, expectedTechnician, expectedPatient, expectedDentist;
    };
    // The first row fills the job record but leaves the flag off, and the record is ignored. In
    // the third the flag is on but the record is empty: number and technician fall back to counter
    // and user name, while patient and dentist have no default and stay empty.
    const std::vector<Row> rows = {
        {false, "A-7", "Ann", "Bo", "Dr. C", "00042", "lab", "", ""},
        {true, "A-7", "Ann", "Bo", "Dr. C", "A-7", "Ann", "Bo", "Dr. C"},
        {true, "", "", "", "", "00042", "lab", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.jobFile ? "job file '" + row.orderNumber + "'" : "plain");
        job.m_strOrderNumber = row.orderNumber;
        job.m_strTechnician = row.technician;
        job.m_strPatient = row.patient;
        job.m_strCustomerName = row.customer;
        wizard = new CKerbixWizardDlg;
        wizard->m_bOpenedAtStartUp = row.jobFile;
        wizard->Create(CKerbixWizardDlg::TemplateId);
        const CToolWindow& window = *wizard->GetWindow();
        EXPECT_EQ(window.GetItemText(CKerbixWizardDlg::IdJobId), row.jobId);
        EXPECT_EQ(window.GetItemText(CKerbixWizardDlg::IdTechnician), row.expectedTechnician);
        EXPECT_EQ(window.GetItemText(CKerbixWizardDlg::IdPatient), row.expectedPatient);
        EXPECT_EQ(window.GetItemText(CKerbixWizardDlg::IdDentist), row.expectedDentist);
        // The date depends on the day of the run, so just its shape is checked: two digits, two
        // digits, four digits, separated by dots.
        EXPECT_TRUE(std::regex_match(window.GetItemText(CKerbixWizardDlg::IdDate), std::regex(R"(\d\d\.\d\d\.\d{4})")));
        EXPECT_FALSE(window.IsControlEnabled(CKerbixWizardDlg::IdJobId));
        EXPECT_FALSE(window.IsControlEnabled(CKerbixWizardDlg::IdDate));
        EXPECT_EQ(window.GetItemCount(CKerbixWizardDlg::IdNotchType), 2);
        EXPECT_EQ(window.GetItemString(CKerbixWizardDlg::IdNotchType, 1), "T-Shaped");
        EXPECT_EQ(wizard->GetCurrentStep(), 0);
        // A new order counts as modified from the start, and initialisation is already over when
        // Create returns.
        EXPECT_TRUE(wizard->m_bModified);
        EXPECT_FALSE(wizard->m_bInitialising);
        EXPECT_EQ(td.doc.m_pWorkflowDlg, wizard);
        CloseWithoutQuestion();
    }
}

// Another program on the order folder saved an order under the number this
// wizard shows: saving takes the next free number, the field shows it, and a
// later save keeps it.
TEST_F(KerbixWizardTest, SavingANewOrderShowsTheJobNumberItTook)
{
    // The other program is imitated by saving directly through CCastIO. Clearing the document and
    // putting the counter back to 42 then lets the wizard open on a number that is already taken
    // on disk.
    td.doc.m_Order.m_strJobId = "00042";
    td.doc.m_Order.m_strPatient = "the other program's";
    AddMesh("WorkModel");
    ASSERT_EQ(CCastIO().SaveOrder(), CCastIO::Ok);
    td.doc.GetObjects().DeleteAll();
    td.doc.m_Order.Clear();
    td.app.m_Settings.m_nJobCounter = 42;
    Open();
    const CToolWindow& window = *wizard->GetWindow();
    ASSERT_EQ(window.GetItemText(CKerbixWizardDlg::IdJobId), "00042");
    // The first save finds 00042 occupied and moves on to 00043, which leaves the counter one past
    // the number used, at 44.
    ASSERT_TRUE(wizard->StoreOrder(0));
    EXPECT_EQ(td.doc.m_Order.m_strJobId, "00043");
    EXPECT_EQ(window.GetItemText(CKerbixWizardDlg::IdJobId), "00043");
    EXPECT_EQ(td.app.m_Settings.m_nJobCounter, 44);
    // The second save has to recognise 00043 as this order's own number. Treating it as taken
    // would move the order to 00044 and add a third entry to the index.
    ASSERT_TRUE(wizard->StoreOrder(0));
    EXPECT_EQ(td.doc.m_Order.m_strJobId, "00043");
    CCastIO::OrderIndex index;
    CCastIO().ReadOrderIndex((folder / "Index.tlb").string(), index);
    EXPECT_EQ(index.jobIds, (std::vector<std::string>{"00042", "00043"}));
    CloseWithoutQuestion();
}

TEST_F(KerbixWizardTest, StoredMaterialCodeIsSelectedWithinTheLibrary)
{
    // Two indications with three and one materials.
    LibraryTable& table = td.app.m_MaterialTable;
    // For the two indications, m_First is the label index of the first material and m_Second the
    // number of materials: "Upper" owns labels 2 to 4, "Lower" label 5. For a material, m_First is
    // an offset into m_Values, here in steps of eight, which gives 4 x 8 = 32 values.
    table.m_nCount = 2;
    table.m_Labels = {"Upper", "Lower", "a", "b", "c", "d"};
    table.m_First = {2, 5, 0, 8, 16, 24};
    table.m_Second = {3, 1, 0, 0, 0, 0};
    table.m_Values.assign(32, 1.0f);
    // The lists as the library fills them: both indications and the
    // user-defined entry; the first indication's materials.
    const auto fillLists = [this] {
        CToolWindow& window = *wizard->GetWindow();
        window.ResetContent(CKerbixWizardDlg::IdIndication);
        for (int i = 0; i < 3; ++i)
            window.AddItem(CKerbixWizardDlg::IdIndication, "indication", i);
        window.ResetContent(CKerbixWizardDlg::IdMaterial);
        // The item data is the material's label index, 2 to 4, not its position in the list.
        for (int i = 0; i < 3; ++i)
            window.AddItem(CKerbixWizardDlg::IdMaterial, "material", 2 + i);
    };
    struct Row {
        std::string code;
        int indication;
        int material;
    };
    // A code is 100 x indication + material. "102" asks for the third material of "Lower", which
    // has one, and "305" for an indication that does not exist. Such codes, negative ones and
    // texts without a number all fall back to the first entry of both lists.
    for (const Row& row : {Row{"102", 0, 0}, Row{"2", 0, 2}, Row{"100", 1, 0}, Row{"101", 0, 0}, Row{"305", 0, 0},
                           Row{"-5", 0, 0}, Row{"", 0, 0}, Row{"x", 0, 0}}) {
        SCOPED_TRACE(row.code);
        td.doc.m_Order.m_strMaterialCode = row.code;
        Open(0);
        td.app.m_nUserDefinedMaterialCode = 200;
        fillLists();
        // The record is loaded again after the lists were refilled, so the selection is made on
        // exactly these entries.
        wizard->LoadJobData();
        EXPECT_EQ(wizard->GetWindow()->GetCurrentItem(CKerbixWizardDlg::IdIndication), row.indication);
        EXPECT_EQ(wizard->GetWindow()->GetCurrentItem(CKerbixWizardDlg::IdMaterial), row.material);
        CloseWithoutQuestion();
    }
    // The user-defined code is its indication alone.
    td.doc.m_Order.m_strMaterialCode = "200";
    Open(0);
    td.app.m_nUserDefinedMaterialCode = 200;
    fillLists();
    wizard->LoadJobData();
    // 200 is 100 x 2, the position of the user-defined entry behind the two indications of the
    // library.
    EXPECT_EQ(wizard->GetWindow()->GetCurrentItem(CKerbixWizardDlg::IdIndication), 2);
}

TEST_F(KerbixWizardTest, ReopenedOrderShowsItsRecord)
{
    // The record has to be complete before Open(3), and its texts must reach the fields unchanged,
    // trailing zeros included.
    OrderRecord& order = td.doc.m_Order;
    order.m_nState = 3;
    order.m_strJobId = "00007";
    order.m_strComment = "upper jaw";
    order.m_strSpacerGeneral = "0.250";
    order.m_strThicknessEdge = "1.800";
    Open(3);
    EXPECT_EQ(wizard->GetControlText(CKerbixWizardDlg::IdJobId), "00007");
    EXPECT_EQ(wizard->GetControlText(CKerbixWizardDlg::IdComment), "upper jaw");
    EXPECT_EQ(wizard->GetControlText(CKerbixWizardDlg::IdSpacer), "0.250");
    EXPECT_EQ(wizard->GetControlText(CKerbixWizardDlg::IdEdgeThickness), "1.800");
}

TEST_F(KerbixWizardTest, AutomaticImportOfTheJobScan)
{
    const std::filesystem::path scan = folder / "scan.stl";
    WriteScan(scan);
    td.app.m_JobRecord.m_ScanPaths = {scan.string()};
    Open();
    // Without the start-up flag nothing is imported.
    EXPECT_FALSE(wizard->ImportJobScan());
    EXPECT_FALSE(Has("ImportedModel"));

    // The flag is read when ImportJobScan runs, so setting it on the open dialog is enough to
    // allow the import.
    wizard->m_bOpenedAtStartUp = true;
    EXPECT_TRUE(wizard->ImportJobScan());
    CORVAObject* model = td.doc.GetObjects().FindByName("ImportedModel");
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->GetStatus(), "Imported");
    EXPECT_GT(dynamic_cast<CObjTriMesh*>(model)->m_vTriangles.size(), 0u);
    // An existing model is kept.
    EXPECT_FALSE(wizard->ImportJobScan());
    // The refused second import must not add a duplicate, so the count stays at one.
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 1);

    // A scan that cannot be read is reported and leaves nothing behind.
    td.doc.GetObjects().DeleteAll();
    const std::string missing = (folder / "missing.stl").string();
    td.app.m_JobRecord.m_ScanPaths = {missing};
    // The message has two lines, the wizard's own text and the reader's reason, and both name the
    // path.
    ui.ExpectMessage("Unable to load " + missing + "!\nCannot open " + missing);
    EXPECT_FALSE(wizard->ImportJobScan());
    EXPECT_TRUE(ui.Done());
    EXPECT_EQ(td.doc.GetObjects().GetCount(), 0);
}

}   // namespace
