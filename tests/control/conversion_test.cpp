#include "control/conversion.h"

#include <gtest/gtest.h>

#include "control/session.h"

namespace quorvelin {
namespace {

TEST(Convert, ReadsOptionsFromTheWindowStateAndWritesTheStatusLine) {
  Session s;
  s.w.options.Zeilenvorschuebe = true;
  s.w.options.FixeLaenge = true;
  s.w.set_reclen_text(" 2 ");
  EXPECT_EQ(convert(s, "ab\ncd"), "ab\r\r\n\nc\r\nd");
  EXPECT_EQ(s.conv.ergaenzt, 3U);
  // The previous call ended with 'd', so the leading LF gets its CR; positions restart at 1.
  EXPECT_EQ(convert(s, "\nx"), "\r\nx");
  EXPECT_EQ(s.w.Meldung, "Arbeite...  4 <CR> ergänzt");

  s.w.Meldung = "unchanged";
  s.w.options.Zeilenvorschuebe = false;
  EXPECT_EQ(convert(s, "a"), "a");
  EXPECT_EQ(s.w.Meldung, "unchanged") << "no rule fired, no message";
}

TEST(Convert, InvalidRecordLengthTurnsRule2Off) {
  for (const char* text : {"", "abc", "0", "-4", "2.5"}) {
    Session s;
    s.w.options.Zeilenvorschuebe = false;
    s.w.options.FixeLaenge = true;
    s.w.set_reclen_text(text);
    EXPECT_EQ(convert(s, "abcdef"), "abcdef") << "Reclen '" << text << "'";
  }
}

}  // namespace
}  // namespace quorvelin
