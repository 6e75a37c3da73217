// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cerrno>

#include "Errors.h"
#include "IoErrors.h"

using namespace quorvel;

// The cases show that a full stop is added only when the last character sorts above '.'. Letters,
// digits and '/' get one. '.', '!', ')', a blank and ',' do not. An empty message stays empty.
TEST(ErrorBoxText, AddsFullStopOnlyAfterCharactersAboveIt) {
  struct Case {
    const char* message;
    const char* shown;
  };
  const Case cases[] = {
      {"'abc' is not a valid integer value", "'abc' is not a valid integer value."},
      {"Cannot open file /tmp/x.c", "Cannot open file /tmp/x.c."},  // ends in a letter
      {"Ends in a dot.", "Ends in a dot."},
      {"Ends in a bang!", "Ends in a bang!"},
      {"Ends in a paren (x)", "Ends in a paren (x)"},
      {"Ends in a blank ", "Ends in a blank "},
      {"Ends in a comma,", "Ends in a comma,"},  // ',' is below '.'
      {"Ends in a slash/", "Ends in a slash/."},  // '/' is just above '.'
      {"Ends in a digit 5", "Ends in a digit 5."},
      {"", ""},
  };
  // Each message is streamed on failure so that the failing row is named in the output.
  for (const Case& c : cases) EXPECT_EQ(ErrorBoxText(c.message), c.shown) << c.message;
}

// Codes without a known text fall back to "I/O error N", as 112 and 0 show. The exception carries
// that same text and keeps the number in ErrorCode.
TEST(InOutError, MessagesByCode) {
  struct Case {
    int code;
    const char* message;
  };
  const Case cases[] = {{2, "File not found"},         {3, "Invalid filename"},
                        {4, "Too many open files"},    {5, "File access denied"},
                        {100, "Read beyond end of file"}, {101, "Disk full"},
                        {106, "Invalid numeric input"}, {112, "I/O error 112"},
                        {0, "I/O error 0"}};
  for (const Case& c : cases) {
    EXPECT_EQ(InOutErrorMessage(c.code), c.message);
    EXPECT_EQ(EInOutError(c.code).Message(), c.message);
    EXPECT_EQ(EInOutError(c.code).ErrorCode, c.code);
  }
}

// Several errno values can share one code: EROFS maps to 5 with EACCES, and EDQUOT maps to 101
// with ENOSPC.
TEST(InOutError, ErrnoMapsWhereTheMeaningMatches) {
  EXPECT_EQ(InOutCodeFromErrno(ENOENT), 2);
  EXPECT_EQ(InOutCodeFromErrno(ENAMETOOLONG), 3);
  EXPECT_EQ(InOutCodeFromErrno(EMFILE), 4);
  EXPECT_EQ(InOutCodeFromErrno(EACCES), 5);
  EXPECT_EQ(InOutCodeFromErrno(EROFS), 5);
  EXPECT_EQ(InOutCodeFromErrno(ENOSPC), 101);
  EXPECT_EQ(InOutCodeFromErrno(EDQUOT), 101);
  EXPECT_EQ(InOutCodeFromErrno(EIO), EIO);  // no match: the number itself
}

// These messages carry no full stop of their own, and the file name follows a single space.
TEST(StreamErrors, ExactMessages) {
  EXPECT_EQ(CannotCreateFile("/x/y.bmp").Message(), "Cannot create file /x/y.bmp");
  EXPECT_EQ(CannotOpenFile("a.c").Message(), "Cannot open file a.c");
  EXPECT_EQ(StreamWriteError().Message(), "Stream write error");
}
