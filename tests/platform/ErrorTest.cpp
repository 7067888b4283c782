/*
 * Pins the wording of I/O errors as the user reads it: a code with a text of its own gives that
 * text, one without falls back to its number, and a report may then close the text with a full
 * stop.
 */
#include <gtest/gtest.h>

#include "platform/Error.h"

namespace velmora {
namespace {

TEST(ErrorTest, IoErrorTextsAreTheWindowsProgramsOwn) {
    EXPECT_EQ(IoErrorText(kErrorFileNotFound), "File not found");
    EXPECT_EQ(IoErrorText(kErrorPathNotFound), "Path not found");
    EXPECT_EQ(IoErrorText(kErrorAccessDenied), "File access denied");
    EXPECT_EQ(IoErrorText(kErrorDiskFull), "Disk full");
    EXPECT_EQ(IoErrorText(kErrorSharingViolation), "I/O error 32");
    const IoError error(kErrorAccessDenied);
    EXPECT_EQ(error.Code(), kErrorAccessDenied);
    EXPECT_STREQ(error.what(), "File access denied");
}

// The full stop is 0x2E: "-" (0x2D) and "!" (0x21) sort before it and stay bare, while "/" (0x2F)
// gets one. So does 0xE9, which means bytes compare as unsigned.
TEST(ErrorTest, ReportAddsAFullStopOnlyAfterCharactersSortingAfterIt) {
    EXPECT_EQ(ErrorReportText("Disk full"), "Disk full.");
    EXPECT_EQ(ErrorReportText("I/O error 32"), "I/O error 32.");
    EXPECT_EQ(ErrorReportText("Done."), "Done.");
    EXPECT_EQ(ErrorReportText("Really!"), "Really!");
    EXPECT_EQ(ErrorReportText("Invalid data type for 'Installed Path'"),
              "Invalid data type for 'Installed Path'");
    EXPECT_EQ(ErrorReportText("a-"), "a-");
    EXPECT_EQ(ErrorReportText("path/"), "path/.");
    EXPECT_EQ(ErrorReportText("name\xE9"), "name\xE9.");
    EXPECT_EQ(ErrorReportText(""), "");
}

}  // namespace
}  // namespace velmora
