// Record texts and the index keys built from record fields.
#include "common/records.h"

#include <gtest/gtest.h>

namespace {

// Checks record texts, the index keys and the mailing rules against fixed expected values. Family
// builds a zeroed family with only its last name, first name and mail number set, and most tests
// start from it. The key tests compare whole byte strings, so any change to how a key is made
// shows up as a mismatch. The table-driven tests add the case's input to a failure so the broken
// row is named.
FamilyRecord Family(std::string_view last, std::string_view first, int16_t mailNumber) {
  // Value-initialising zeroes every byte, so each text not set below has length 0 and Status is 0,
  // a live record.
  FamilyRecord f{};
  f.LastName.Set(last);
  f.FirstName.Set(first);
  f.MailNumber = mailNumber;
  return f;
}

TEST(RecordsTest, TextsAreCutToTheirCapacityAndReadByTheirLength) {
  FamilyRecord f{};
  f.State.Set("Ohio");
  EXPECT_EQ(f.State.View(), "Oh");
  EXPECT_EQ(f.State.Len, 2);
  f.Note.Set("");
  EXPECT_TRUE(f.Note.Empty());
  f.Zip.Len = 200;  // a damaged length byte never reads past the field
  EXPECT_EQ(f.Zip.View().size(), 10u);
}

TEST(RecordsTest, FamilyKeys) {
  struct Case {
    std::string_view last, first;
    std::string nameKey;
  };
  const Case cases[] = {
      {"Smith", "John", "SMITH     JOH"},
      {"Smith", "J", "SMITH     J  "},
      {"Smith", "", "SMITH          "},
      {"Abernathy-Cole", "ann", "ABERNATHY-ANN"},
      {"o'neil", "mary", "O'NEIL    MAR"},
  };
  for (const Case& c : cases) {
    const FamilyRecord f = Family(c.last, c.first, 5);
    // The expected keys are cut to 13 characters, the name part's length, so the blank-padded
    // "Smith" row still compares; "Abernathy-Cole" and "ann" give "ABERNATHY-" plus "ANN".
    EXPECT_EQ(FamilyNameKey(f), c.nameKey.substr(0, 13)) << c.last;
    EXPECT_EQ(FamilyKey(f), c.nameKey.substr(0, 13) + std::string("\x80\x05", 2)) << c.last;
  }
}

// The mail number's code is not raised to capitals, so families whose numbers
// differ only by a code byte in the range a..z keep different keys.
TEST(RecordsTest, FamiliesOfOneNamePartKeepDifferentKeys) {
  const FamilyRecord a = Family("Anderson", "Robert", static_cast<int16_t>(0x61 - 0x80 * 256));
  const FamilyRecord b = Family("ANDERSON", "roberta", static_cast<int16_t>(0x41 - 0x80 * 256));
  EXPECT_EQ(FamilyNameKey(a), FamilyNameKey(b));
  EXPECT_NE(FamilyKey(a), FamilyKey(b));
  EXPECT_EQ(FamilyKey(a).substr(13), std::string("\x00\x61", 2));
}

TEST(RecordsTest, MemberExtraAndHistoryKeys) {
  EXPECT_EQ(MemberKey(5, 1), std::string("\x80\x05\x80\x01", 4));
  EXPECT_LT(MemberKey(5, 0), MemberKey(5, 1));   // a number 0 sorts before the head
  EXPECT_LT(MemberKey(5, -3), MemberKey(5, 0));
  EXPECT_LT(MemberKey(5, 12), MemberKey(6, 1));  // one family's members stay together
  EXPECT_EQ(ExtraKey(9999, 14), std::string("\xA7\x0F\x80\x0E", 4));
  MemberRecord m{};
  m.LastName.Set("Kowalczykowski");
  m.FirstName.Set("Al");
  // "Kowalczykowski" is cut to ten letters and "Al" is padded to three with a blank, making 13
  // characters.
  EXPECT_EQ(HistoryKey(m), "KOWALCZYKOAL ");
}

TEST(RecordsTest, DeletionMarks) {
  const std::pair<std::string_view, bool> cases[] = {
      {"", true}, {"*DELETE*", true}, {"*DELETE* Smith", true},
      {"*delete*", false}, {" *DELETE*", false}, {"Smith", false}};
  // Only an upper-case *DELETE* at the very start, or an empty text, counts as a mark.
  for (auto [text, marked] : cases) EXPECT_EQ(IsDeletionMark(text), marked) << text;
}

TEST(RecordsTest, MailingRules) {
  const struct {
    const char *title, *mailout, *publish, *addressee;
    int32_t status;
    bool wantsMail, publishes;
  } cases[] = {
      {"Mr.", "Y", "Y", "Mr. Robert Anderson", 0, true, true},
      {"", "Y", "N", " Robert Anderson", 0, true, false},
      {"Dr.", "N", "", "Dr. Robert Anderson", 0, false, false},
      {"Mrs.", "y", "y", "Mrs. Robert Anderson", 0, false, false},
      {"Mr.", "Y", " ", "Mr. Robert Anderson", 4, false, false},
  };
  for (const auto& c : cases) {
    FamilyRecord f = Family("Anderson", "Robert", 1);
    f.Title.Set(c.title);
    f.Mailout.Set(c.mailout);
    f.Publish.Set(c.publish);
    f.Status = c.status;
    // The bar in front shows that AppendAddressee appends rather than replaces, and it keeps an
    // empty title's leading blank visible.
    std::string line = "|";
    AppendAddressee(line, f);
    EXPECT_EQ(line, std::string("|") + c.addressee) << c.title;
    // A Status other than 0 stops mail even when Mailout is "Y", and a lower-case "y" counts as
    // no.
    EXPECT_EQ(WantsMail(f), c.wantsMail) << c.mailout;
    EXPECT_EQ(PublishesPhone(f), c.publishes) << c.publish;
  }
}

}  // namespace
