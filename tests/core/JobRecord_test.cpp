/*
 * Writes small job files into a temporary folder and checks the JobRecord that ReadJobFile fills
 * from them. The fixture makes a folder before each test and removes it afterwards, and Write
 * returns the path to hand to the reader. Several tests start from a record that already holds
 * values, because a read must replace the old contents even when it fails.
 */
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/JobRecord.h"

namespace {

class JobFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Process id and test name together keep test programs running at the same time out of
        // each other's folders.
        m_dir = std::filesystem::temp_directory_path() /
                ("orvena_job_" + std::to_string(::getpid()) + "_" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }
    std::filesystem::path Write(const std::string& content)
    {
        auto p = m_dir / "job.r2";
        // Binary mode keeps the line ends and the Windows-1252 byte exactly as given. The
        // temporary stream closes at the end of this statement, so the file is complete before its
        // path is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p;
    }
    std::filesystem::path m_dir;
};

TEST_F(JobFile, ReadsTextsPathsAndTypesAsTheWindowsProfileFunctionsDo)
{
    JobRecord job;
    // If the reader appended to the list, the size checked below would be 4 instead of 3.
    job.m_ScanPaths = {"stale"};
    // The section is in lower case and the first key in capitals, with blanks around its value, so
    // names must match regardless of case and values must be trimmed.
    ASSERT_TRUE(ReadJobFile(Write("; order from the lab system\r\n"
                                  "[auftraginfos]\r\n"
                                  "AUFTRAGSNUMMER = 4711 \r\n"
                                  "Patient=\"M\xfcller, Anna\"\r\n"
                                  "Techniker=Berg\r\n"
                                  "KundenName=Praxis Nord\r\n"
                                  "[STL-Files]\r\n"
                                  "Pfad_1=C:\\Scans\\4711\\upper.stl\r\n"
                                  "Typ_1=2\r\n"
                                  "Pfad_2=C:\\Scans\\4711\\lower.stl\r\n"
                                  "Pfad_3=C:\\Scans\\4711\\bite.stl\r\n"
                                  "Typ_3=x\r\n"),
                            job));
    EXPECT_EQ(job.m_strOrderNumber, "4711");
    EXPECT_EQ(job.m_strPatient, "M\xc3\xbcller, Anna");   // Windows-1252 to UTF-8, quotes removed
    EXPECT_EQ(job.m_strTechnician, "Berg");
    EXPECT_EQ(job.m_strCustomerName, "Praxis Nord");
    ASSERT_EQ(job.m_ScanPaths.size(), 3u);
    EXPECT_EQ(job.m_ScanPaths[1], "C:\\Scans\\4711\\lower.stl");
    EXPECT_EQ(job.m_ScanTypes, (std::vector<int>{2, 1, 0}));   // missing: 1; not a number: 0
    // The folder keeps its closing backslash. All three scans lie in it, so this does not show
    // which path it is taken from.
    EXPECT_EQ(job.m_strJobFolder, "C:\\Scans\\4711\\");
}

TEST_F(JobFile, TheFirstEmptyPathEndsTheListAndABareNameHasNoFolder)
{
    JobRecord job;
    // Pfad_2 holds a usable path but is not taken, since the empty Pfad_1 has already ended the
    // list.
    ASSERT_TRUE(ReadJobFile(Write("[STL-Files]\nPfad_1=\nPfad_2=/scans/lower.stl\n"), job));
    EXPECT_TRUE(job.m_ScanPaths.empty());
    EXPECT_EQ(job.m_strJobFolder, "");

    ASSERT_TRUE(ReadJobFile(Write("[STL-Files]\nPfad_1=upper.stl\n"), job));
    ASSERT_EQ(job.m_ScanPaths.size(), 1u);
    EXPECT_EQ(job.m_ScanTypes[0], 1);
    EXPECT_EQ(job.m_strJobFolder, "");
}

TEST_F(JobFile, LongTextsAreCutButPathsAreTakenWhole)
{
    const std::string longText(600, 'p');
    const std::string longPath = "/scans/" + std::string(600, 'd') + "/upper.stl";
    JobRecord job;
    ASSERT_TRUE(
        ReadJobFile(Write("[AuftragInfos]\nPatient=" + longText + "\n[STL-Files]\nPfad_1=" + longPath + "\n"), job));
    // Of the 600 characters the first 511 remain, while the path below keeps all 617 (7 + 600 +
    // 10).
    EXPECT_EQ(job.m_strPatient, longText.substr(0, 511));
    ASSERT_EQ(job.m_ScanPaths.size(), 1u);
    EXPECT_EQ(job.m_ScanPaths[0], longPath);
}

TEST_F(JobFile, AnUnreadableFileGivesAnEmptyRecord)
{
    JobRecord job;
    job.m_strPatient = "old";
    EXPECT_FALSE(ReadJobFile(m_dir / "missing.r2", job));
    EXPECT_EQ(job.m_strPatient, "");
    EXPECT_TRUE(job.m_ScanPaths.empty());
}

}   // namespace
