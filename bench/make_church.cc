// Makes up a church for the benchmarks of whole programs, the same one for the same
// seed: the exchange files MAIL.TXT, MEMBERS.TXT and MEMBEXT.TXT (fixed columns,
// CR LF, code page 437, written by the export's own line writer) and CHIDENT.DAT, so
// that tessload builds the database from them. With --tsv, the same rows go also
// into tab-separated MAIL.TSV, MEMBERS.TSV and MEMBEXT.TSV (in UTF-8) with a
// schema.sql that makes their tables, for loading into another database.
//
//   make_church [--seed N] [--tsv FOLDER] FOLDER FAMILIES
//
// Families have 1 to 6 members (3 on average): couples with children, single
// parents, widows, a grandparent or grandchild here and there. Members have 0 to 14
// extra lines, 3.3 on average. Last names repeat the way they do in a town, many
// families sharing the common ones; a quarter of the children have no parents'
// numbers filled in, which TESSUTIL's number walk fills.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/records.h"
#include "common/settings.h"
#include "platform/cp437.h"
#include "utility/export.h"

namespace {

// ---- Chance, the same on every machine ----------------------------------------------

class Chance {
 public:
  // Every value the maker draws comes from this one generator. The same seed gives the same
  // sequence, so the same church, on any machine.
  explicit Chance(uint64_t seed) : state_(seed) {}
  // splitmix64
  uint64_t Next() {
    // The state moves forward by a fixed step on each call, and the result is a mix of the new
    // state. Nothing else is kept, so the sequence depends only on the seed and on how many calls
    // came before.
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // low to high, both included
  int Between(int low, int high) {
    // Maps a 64-bit draw onto the span by remainder. For Between(1, 6), the span is 6 and Next() %
    // 6 gives 0 to 5, so the result is 1 to 6.
    return low + static_cast<int>(Next() % static_cast<uint64_t>(high - low + 1));
  }
  // true `percent` times in a hundred (fractions of a percent in tenths: Permille)
  bool Percent(int percent) { return Between(1, 100) <= percent; }
  // True when a roll of 1 to 1000 is at most `permille`. Permille(4) is true for rolls 1 to 4,
  // four times in a thousand.
  bool Permille(int permille) { return Between(1, 1000) <= permille; }
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    // N is taken from the array's type, so the pick covers every entry of a fixed list with no
    // count passed by hand.
    return items[Next() % N];
  }
  // An index below `count`, each chosen as often as weight(index) says.
  template <typename Weight>
  std::size_t Weighted(std::size_t count, Weight weight) {
    // Sums every weight, rolls 1 to that total, then takes away the weights in order until the
    // roll reaches zero or below. With weights {20, 25, 17, 18, 12, 8} and a roll of 30, the first
    // step leaves 10 and the second leaves -15, so the answer is index 1. `weight` is called twice
    // for each index, so it must give the same value each time.
    int total = 0;
    for (std::size_t i = 0; i < count; ++i) total += weight(i);
    int roll = Between(1, total);
    for (std::size_t i = 0; i + 1 < count; ++i) {
      if ((roll -= weight(i)) <= 0) return i;
    }
    // A roll that outlasts every earlier weight lands on the last index, so the last weight needs
    // no test of its own.
    return count - 1;
  }
  template <std::size_t N>
  std::size_t Weighted(const int (&weights)[N]) {
    // Lets a plain array of weights be passed directly, either a named one or a braced list as in
    // MakeFamily.
    return Weighted(N, [&](std::size_t i) { return weights[i]; });
  }

 private:
  // The only state, so the order of calls matters: adding, removing or moving any draw anywhere
  // changes every later value and so the whole church made for a given seed.
  uint64_t state_;
};

// ---- What the values are made of --------------------------------------------------

// clang-format off
// Surnames, the common ones first; a name's share falls with its place in the list,
// so the first few are shared by a hundred families and more in the largest church.
const char* const kSurnames[] = {
    "Johnson", "Anderson", "Olson", "Miller", "Smith", "Larson", "Nelson", "Peterson", "Hanson",
    "Carlson", "Schmidt", "Erickson", "Swanson", "Jensen", "Brown", "Williams", "Schultz", "Meyer",
    "Lindquist", "Thompson", "Gustafson", "Becker", "Wagner", "Davis", "Fischer", "Moore",
    "Hoffman", "Christensen", "Sorensen", "Brandvold", "Pettibone", "Castellano", "Whitlow",
    "Kessler", "Rasmussen", "Quillen", "Villanueva", "Eberhardt", "Zimmerle", "Tillotson", "Greer",
    "Ingram", "Ostrander", "Fennimore", "Stroud", "Madsen", "Hesketh", "Lund", "Berg", "Dahl",
    "Holm", "Strand", "Nygaard", "Haugen", "Solberg", "Lindgren", "Engstrom", "Bergstrom",
    "Sandberg", "Wahlberg", "Koch", "Weber", "Schneider", "Zimmerman", "Krueger", "Hartmann",
    "Lange", "Vogel", "Bauer", "Richter", "Klein", "Wolf", "Neumann", "Schwarz", "Braun", "Hofmann",
    "Kraus", "Frank", "Jung", "Martin", "Clark", "Lewis", "Walker", "Hall", "Allen", "Young",
    "King", "Wright", "Scott", "Green", "Baker", "Adams", "Mitchell", "Roberts", "Turner",
    "Phillips", "Campbell", "Parker", "Evans", "Edwards", "Collins", "Stewart", "Morris", "Rogers",
    "Reed", "Cook", "Morgan", "Bell", "Murphy", "Bailey", "Cooper", "Richardson", "Cox", "Howard",
    "Ward", "Torres", "Gray", "Ramirez", "James", "Watson", "Brooks", "Kelly", "Sanders", "Price",
    "Bennett", "Wood", "Barnes", "Ross", "Henderson", "Coleman", "Jenkins", "Perry", "Powell",
    "Long", "Patterson", "Hughes", "Flores", "Washington", "Butler", "Simmons", "Foster",
    "Gonzales", "Bryant", "Alexander", "Russell", "Griffin", "Diaz", "Hayes", "Myers", "Ford",
    "Hamilton", "Graham", "Sullivan", "Wallace", "Woods", "Cole", "West", "Jordan", "Owens",
    "Reynolds", "Fisher", "Ellis", "Harrison", "Gibson", "McDonald", "Cruz", "Marshall", "Ortiz",
    "Gomez", "Murray", "Freeman", "Wells", "Webb", "Simpson", "Stevens", "Tucker", "Porter",
    "Hunter", "Hicks", "Crawford", "Henry", "Boyd", "Mason", "Kennedy", "Warren", "Dixon", "Burns",
    "Gordon", "Shaw", "Holmes", "Rice", "Robertson", "Hunt", "Black", "Daniels", "Palmer", "Mills",
    "Nichols", "Grant", "Knight", "Ferguson", "Rose", "Stone", "Hawkins", "Dunn", "Perkins",
    "Hudson", "Spencer", "Gardner", "Stephens", "Payne", "Pierce", "Berry", "Matthews", "Arnold",
    "Wagoner", "Willis", "Ray", "Watkins", "Olsen", "Carroll", "Duncan", "Snyder", "Hart",
    "Cunningham", "Bradley", "Lane", "Andrews", "Ruiz", "Harper", "Fox", "Riley", "Armstrong",
    "Carpenter", "Weaver", "Greene", "Lawrence", "Elliott", "Chavez", "Sims", "Austin", "Peters",
    "Kelley", "Franklin", "Lawson", "Fields", "Ryan", "Schmitt", "Carr", "Vasquez", "Castillo",
    "Wheeler", "Chapman", "Oliver", "Montgomery", "Richards", "Williamson", "Johnston", "Banks",
    "Meyers", "Mccoy", "Howell", "Alvarez", "Morrison", "Hansen", "Fernandez", "Garza", "Harvey",
    "Little", "Burton", "Stanley", "Nguyen", "George", "Jacobs", "Reid", "Fuller", "Lynch", "Dean",
    "Gilbert", "Garrett", "Romero", "Welch", "Larsen", "Frazier", "Burke", "Hanssen", "Day",
    "Mendoza", "Moreno", "Bowman", "Medina", "Fowler", "Brewer", "Hoffmann", "Carlsen", "Silva",
    "Pearson", "Holland", "Douglas", "Fleming", "Jensen-Holm", "Terry", "Van der Meulen",
    "St. Clair", "O'Connor", "O'Brien", "McAllister", "Van Buren", "De la Cruz", "Oberholtzer",
    "Vanderkolk", "Hollingsworth", "Wojciechowski", "Kowalczyk",
    // code page 437: u umlaut, a acute, e acute, o umlaut, A ring, n tilde, i acute
    "M\x81ller", "Hern\xa0ndez", "B\x82langer", "L\x94" "fgren", "\x8f" "berg", "Pe\xa4" "a",
    "Jim\x82nez", "Garc\xa1" "a", "Sch\x94n", "D\x81rr"};

// First names for men and boys, drawn evenly by Pick. MakePerson also uses them for middle names
// and the father's name.
const char* const kMaleNames[] = {
    "Robert", "John", "James", "William", "David", "Richard", "Thomas", "Charles", "Michael",
    "Joseph", "Daniel", "Paul", "Mark", "Donald", "George", "Kenneth", "Steven", "Edward", "Brian",
    "Ronald", "Anthony", "Kevin", "Jason", "Matthew", "Gary", "Timothy", "Larry", "Jeffrey",
    "Frank", "Scott", "Eric", "Stephen", "Andrew", "Raymond", "Gregory", "Joshua", "Jerry",
    "Dennis", "Walter", "Peter", "Harold", "Douglas", "Henry", "Carl", "Arthur", "Ryan", "Roger",
    "Nils", "Erik", "Lars", "Olaf", "Sven", "Gunnar", "Harald", "Amos", "Marco", "Luis", "Carlos",
    "Jose", "Samuel", "Benjamin", "Nathan", "Aaron", "Adam", "Zachary", "Tyler", "Noah", "Ethan",
    "Lucas", "Owen", "Caleb", "Isaac", "Elias", "Jonas", "Wyatt", "Logan", "Dylan", "Gabriel",
    "Christopher", "Bartholomew", "Jose-Luis"};

// First names for women and girls, drawn evenly. The entries are bytes in the code page the
// exchange files are written in.
const char* const kFemaleNames[] = {
    "Mary", "Linda", "Patricia", "Barbara", "Elizabeth", "Jennifer", "Maria", "Susan", "Margaret",
    "Dorothy", "Lisa", "Nancy", "Karen", "Betty", "Helen", "Sandra", "Donna", "Carol", "Ruth",
    "Sharon", "Michelle", "Laura", "Sarah", "Kimberly", "Deborah", "Jessica", "Shirley", "Cynthia",
    "Angela", "Melissa", "Brenda", "Amy", "Anna", "Rebecca", "Virginia", "Kathleen", "Pamela",
    "Martha", "Debra", "Amanda", "Stephanie", "Carolyn", "Christine", "Marie", "Janet", "Catherine",
    "Frances", "Ann", "Joyce", "Diane", "Alice", "Julie", "Heather", "Teresa", "Doris", "Gloria",
    "Evelyn", "Jean", "Cheryl", "Mildred", "Katherine", "Joan", "Ashley", "Judith", "Rose",
    "Janice", "Kelly", "Nicole", "Judy", "Christina", "Kathy", "Theresa", "Beverly", "Denise",
    "Tammy", "Irene", "Jane", "Lori", "Rachel", "Marilyn", "Andrea", "Kathryn", "Louise", "Sara",
    "Anne", "Jacqueline", "Wanda", "Bonnie", "Julia", "Ruby", "Lois", "Tina", "Phyllis", "Norma",
    "Paula", "Diana", "Annie", "Lillian", "Emily", "Robin", "Peggy", "Crystal", "Gladys", "Rita",
    "Dawn", "Connie", "Florence", "Tracy", "Edna", "Tiffany", "Carmen", "Rosa", "Cindy", "Grace",
    "Wendy", "Victoria", "Edith", "Kari", "Ingrid", "Astrid", "Solveig", "Roberta", "Clara", "Emma",
    "Olivia", "Sophia", "Ava", "Isabella", "Mia", "Abigail", "Madison", "Chloe", "Ella", "Hannah",
    "Lily", "Natalie", "Zoe", "Ren\x82" "e"};

// Joined with a house number and a street kind into a family's address.
const char* const kStreets[] = {
    "Main", "Oak", "Maple", "Cedar", "Pine", "Elm", "Walnut", "Chestnut", "Orchard", "Mill Race",
    "Cobbler", "Linden", "Church", "School", "Park", "Lake", "Hill", "Sunset", "Meadow", "River",
    "Spring", "Willow", "Birch", "Hickory", "Sycamore", "Ridge", "Valley", "Forest", "Highland",
    "Washington", "Lincoln", "Jefferson", "Franklin", "Madison", "Jackson", "Prairie View",
    "Old Mill", "County Road 12", "State Route 49", "Township Line", "Harvest Moon", "Bethany"};
// The kind that follows the street name, such as "Street" or "Lane", drawn independently of the
// street.
const char* const kStreetKinds[] = {
    "Street", "Avenue", "Road", "Lane", "Drive", "Court", "Place", "Boulevard", "Way", "Circle",
    "Trail", "Pike"};

// One town a family can live in. Name, State and Zip fill the address; Area becomes the family's
// visit area.
struct Town {
  const char* Name;
  const char* State;
  const char* Zip;
  const char* Area;  // visit area
  // The town's share of families. The weights in kTowns add up to 100, so each one is a
  // percentage.
  int Weight;
};
// With a total weight of 100, the first town takes about 40 families in a hundred and each of the
// last three about 2.
const Town kTowns[] = {
    {"Ashbury Springs", "OH", "45391", "TOWN", 40}, {"Dorrance", "OH", "45389", "DORR", 12},
    {"Kettle Run", "OH", "45396", "KETL", 10}, {"Pine Hollow", "OH", "45387", "PINE", 9},
    {"Millbrook", "OH", "45123", "MILL", 8}, {"New Bremen", "OH", "45869", "BREM", 5},
    {"Lima", "OH", "45801", "LIMA", 4}, {"Celina", "OH", "45822", "CELI", 3},
    {"Fort Wayne", "IN", "46802", "FTWY", 3}, {"Richmond", "IN", "47374", "RICH", 2},
    {"Coldwater", "MI", "49036", "COLD", 2}, {"Meadville", "PA", "16335", "MEAD", 2}};

// Drawn for adults, except those 67 and over, 70% of whom are "Retired" instead.
const char* const kOccupations[] = {
    "Farmer", "Teacher", "Registered nurse", "Civil engineer", "Accountant", "Retired",
    "Retired machinist", "Retired teacher", "Homemaker", "Student", "Electrician", "Plumber",
    "Truck driver", "Dental hygienist", "Pharmacist", "Physician", "Attorney", "Bank teller",
    "Loan officer", "Insurance agent", "Carpenter", "Mechanic", "Welder", "Machinist",
    "Office manager", "Secretary", "Librarian", "Pastor", "Police officer", "Firefighter",
    "Software developer", "Sales representative", "Store manager", "Cashier", "Chef",
    "Veterinarian", "Social worker", "Professor", "Graphic designer", "Real estate agent",
    "Hair stylist", "Postal carrier", "Bus driver", "Lab technician", "Paramedic", "Architect"};

// Set for 80% of adults whose occupation is not "Retired".
const char* const kEmployers[] = {
    "Tri-County Water District", "Maple Street Family Dentistry", "Ashbury Springs Schools",
    "Ashbury Springs Medical Center", "First National Bank", "Dorrance Grain Co-op",
    "Kettle Run Machine Works", "Wright Valley College", "County Sheriff's Office",
    "Miller Hardware", "Pine Hollow Nursing Home", "Buckeye Insurance Group", "Self-employed",
    "Honda of America", "Midwest Freight Lines", "Lima Refining Company", "City of Millbrook",
    "Crown Equipment", "St. Rita's Medical Center", "Meadow Lawn Cemetery", "Heritage Bakery",
    "Green Valley Farms", "Ohio Department of Transportation", "Walmart", "Kroger",
    "US Postal Service"};

const char* const kChurches[] = {
    "Bethany Meadow Church", "Zion Church, Lima", "St. Paul's Lutheran, Dorrance",
    "First Methodist, Celina", "Grace Church, Fort Wayne", "Trinity Lutheran, New Bremen",
    "St. John's, Kettle Run", "Our Saviour's, Coldwater", "Emmanuel Church, Richmond"};

const char* const kCemeteries[] = {
    "Meadow Lawn Cemetery, Ashbury Springs", "Woodland Cemetery, Lima",
    "Pine Hollow Township Cemetery", "Riverside Cemetery, Dorrance"};

const char* const kBirthPlaces[] = {
    "Ashbury Springs, Ohio", "Lima, Ohio", "Dorrance, Ohio", "Kettle Run, Ohio", "Columbus, Ohio",
    "Dayton, Ohio", "Toledo, Ohio", "Fort Wayne, Indiana", "Detroit, Michigan", "Chicago, Illinois",
    "Minneapolis, Minnesota", "Oslo, Norway", "Stockholm, Sweden", "Hamburg, Germany",
    "Guadalajara, Mexico", "Pittsburgh, Pennsylvania", "Cincinnati, Ohio", "Indianapolis, Indiana"};

// Given to 15% of the families as their note.
const char* const kNotes[] = {
    "Needs a ride on Sundays", "Council treasurer", "Choir director", "New address since spring",
    "Winters in Florida", "Prefers e-mail", "Ushers on first Sundays", "Bakes for the fall supper",
    "Sunday school teacher", "Homebound: visit monthly"};

// Codes drawn for a member's first special-needs field (5% of members) or second one (1%).
const char* const kSpecialNeeds[] = {
    "HB", "HI", "LP", "WC"};
// clang-format on

// ---- Dates --------------------------------------------------------------------------

PackedDate Date(int year, int month, int day) {
  // Packs a date as the number YYYYMMDD. Date(1994, 7, 3) is 19940703, so number order is date
  // order, and SomeDayAfter depends on that when it compares.
  return static_cast<PackedDate>(year * 10000 + month * 100 + day);
}

// A day drawn evenly from the month's length, not from the whole year's days. February has 29 days
// in any year divisible by 4.
PackedDate SomeDay(Chance& chance, int year) {
  const int month = chance.Between(1, 12);
  const int lastDay = month == 2                                                ? (year % 4 == 0 ? 29 : 28)
                      : (month == 4 || month == 6 || month == 9 || month == 11) ? 30
                                                                                : 31;
  return Date(year, month, chance.Between(1, lastDay));
}

// Undoes the year part of Date: 19940703 / 10000 is 1994.
int YearOf(PackedDate date) { return date / 10000; }

// Every age and upper year is measured against this fixed year, never against the clock, so the
// output does not change with the day it is run.
constexpr int kThisYear = 2025;

// A day of `year` (kept within the year of `after` and this year) that comes after
// `after`, or `after` itself when none is found soon.
PackedDate SomeDayAfter(Chance& chance, PackedDate after, int year) {
  // Moves the wanted year into the span from the year of `after` to kThisYear. With `after`
  // 20100515, the year 2008 becomes 2010 and 2030 becomes 2025. std::clamp needs YearOf(after) to
  // be no later than kThisYear.
  year = std::clamp(year, YearOf(after), kThisYear);
  // A draw in the same year as `after` may fall before it, so up to twenty draws are tried. Each
  // failed try still uses up numbers from `chance`.
  for (int tries = 0; tries < 20; ++tries) {
    const PackedDate day = SomeDay(chance, year);
    if (day > after) return day;
  }
  // Reached when no later day came up, for instance when `after` is late in December of kThisYear.
  // The date then equals `after` and is never earlier.
  return after;
}

// ---- The church being made ----------------------------------------------------------

struct Person {
  // Value-initialised, so any date, id or number that MakePerson leaves unset is written as zero.
  MemberRecord Record{};
  // MakePerson fills both from invented parents. MakeFamily then replaces them for sons and
  // daughters with the head's and the wife's names.
  std::string FatherName, MotherName;  // as the extra lines tell them
};

// Builds the church one family at a time into three lists in creation order. main writes those
// lists in that order as MAIL.TXT, MEMBERS.TXT and MEMBEXT.TXT.
class ChurchMaker {
 public:
  // The seed alone decides every family made afterwards.
  explicit ChurchMaker(uint64_t seed) : chance_(seed) {}

  // Adds one family and all its members and extra lines to the public lists. mailNumber is stored
  // as given, with no check.
  void MakeFamily(int16_t mailNumber);

  // One record per MakeFamily call, in the order of the calls.
  std::vector<FamilyRecord> families;
  // Members in family order, and within a family in MemberSeq order.
  std::vector<MemberRecord> members;
  // Extra lines grouped by person, in rising slot order within each person.
  std::vector<MemberExtraRecord> extras;
  // Running counters across the whole church. Each new person and each envelope takes the next
  // number starting from 1, and main writes the final values into CHIDENT.DAT.
  int16_t lastPerson = 0, lastEnvelope = 0;

 private:
  // A name's share falls with its place in the list: rank r comes up about as
  // often as 1/(r+8).
  std::string Surname() {
    // Weight 100000/(r+8) gives rank 0 a weight of 12500, rank 1 a weight of 11111 and rank 92 a
    // weight of 1000. The first name therefore comes up about 12.5 times as often as the 93rd. The
    // total is summed again on each call.
    return kSurnames[chance_.Weighted(std::size(kSurnames),
                                      [](std::size_t r) { return static_cast<int>(100000 / (r + 8)); })];
  }
  // Picks from the list for the requested sex.
  std::string FirstName(bool male) { return male ? chance_.Pick(kMaleNames) : chance_.Pick(kFemaleNames); }
  // Always 14 characters, such as "(555) 347-1208": six for "(555) ", three digits, a hyphen and
  // four digits.
  std::string Phone() {
    return "(555) " + std::to_string(chance_.Between(200, 989)) + "-" +
           std::to_string(chance_.Between(1000, 9999));
  }

  // Builds one member of `family` with MemberSeq `seq`, and draws the parents' names for the extra
  // lines.
  Person MakePerson(const FamilyRecord& family, int seq, char relationship, bool male, int birthYear);
  // Appends the person's extra lines; `spouse` and `children` may be empty.
  void AddExtraLines(const Person& person, const std::string& spouse,
                     const std::vector<std::string>& children);
  // Appends one extra line with no check on the slot or the text.
  void AddExtra(int16_t personId, int slot, const std::string& text);

  // The only source of chance; each method draws from it in a fixed order.
  Chance chance_;
  // Counts the people passed through AddExtraLines, across all families.
  int memberCount_ = 0;
};

// Fills one member record. Adulthood, status, occupation and several dates all depend on the age
// birthYear gives against kThisYear.
Person ChurchMaker::MakePerson(const FamilyRecord& family, int seq, char relationship, bool male,
                               int birthYear) {
  Person p;
  MemberRecord& m = p.Record;
  // Adult means 18 or older this year: born in 2007 counts, born in 2008 does not.
  const bool adult = kThisYear - birthYear >= 18;
  m.MailNumber = family.MailNumber;
  m.MemberSeq = static_cast<int16_t>(seq);
  // Every member gets the family's last name, a wife included. Her own surname appears only
  // through ownLast, as the surname of her parents.
  m.LastName.Set(family.LastName.View());
  m.FirstName.Set(FirstName(male));
  // A middle name for 70% of people, from the list for their own sex.
  if (chance_.Percent(70)) m.MiddleName.Set(FirstName(male));
  if (adult)
    m.Title.Set(male ? (chance_.Percent(4) ? "Dr." : "Mr.") : (chance_.Percent(70) ? "Mrs." : "Ms."));
  m.Relationship.Set(std::string(1, relationship));
  m.Sex.Set(male ? "M" : "F");
  m.Adult.Set(adult ? "Y" : "N");
  const std::string_view category = family.Category.View();
  // Family categories VI and IN pass straight to the member. Otherwise a minor under 14 is BM and
  // anyone else AM: born 2015 (10) is BM, born 2009 (16) is AM.
  m.MemberStatus.Set(category == "VI"                         ? "VI"
                     : category == "IN"                       ? "IN"
                     : (!adult && kThisYear - birthYear < 14) ? "BM"
                                                              : "AM");
  if (adult) {
    if (chance_.Percent(40)) m.WorkPhone.Set(Phone());
    // 70% of adults aged 67 and over are retired; all others draw an occupation, which may itself
    // be a retired one.
    m.Occupation.Set(kThisYear - birthYear >= 67 && chance_.Percent(70) ? "Retired"
                                                                        : chance_.Pick(kOccupations));
    // Compares with the exact text "Retired", so an occupation such as "Retired teacher" can still
    // get an employer.
    if (m.Occupation.View() != "Retired" && chance_.Percent(80)) m.EmployedAt.Set(chance_.Pick(kEmployers));
  } else if (kThisYear - birthYear >= 5) {
    m.Occupation.Set("Student");
  }
  if (chance_.Percent(5)) m.SpecialNeeds1.Set(chance_.Pick(kSpecialNeeds));
  if (chance_.Percent(1)) m.SpecialNeeds2.Set(chance_.Pick(kSpecialNeeds));
  // The birth date is drawn first, because the baptism, membership and death dates that follow
  // must come after it.
  m.BirthDate = SomeDay(chance_, birthYear);
  // 85% are baptised: 80% of them in their birth year after the birth date, the rest 1 to 20 years
  // later.
  if (chance_.Percent(85))
    m.BaptizedDate =
        SomeDayAfter(chance_, m.BirthDate, birthYear + (chance_.Percent(80) ? 0 : chance_.Between(1, 20)));
  // A confirmation for three quarters of those 15 or older, on a day drawn in the year they turn
  // 14, with no check against other dates.
  if (kThisYear - birthYear >= 15 && chance_.Percent(75)) m.ConfirmedDate = SomeDay(chance_, birthYear + 14);
  // The year drawn from 1960 to kThisYear is raised to the birth year when earlier, so nobody
  // joins before being born.
  m.MemberSince = SomeDayAfter(chance_, m.BirthDate, chance_.Between(1960, kThisYear));
  // 30% get a change date after their membership date, in a year from 2000 on.
  if (chance_.Percent(30))
    m.ChangeDate = SomeDayAfter(chance_, m.MemberSince, chance_.Between(2000, kThisYear));
  // Envelopes go to 85% of adults who are not visitors, numbered consecutively across the church
  // because lastEnvelope is shared.
  if (adult && m.MemberStatus.View() != "VI" && chance_.Percent(85)) m.EnvelopeNumber = ++lastEnvelope;
  // Numbered 1, 2, 3 in creation order. Extra lines and FatherId and MotherId refer to people by
  // this number.
  m.PersonId = ++lastPerson;
  // About 4 adults in 1000 are made deceased, replacing the status set above. An envelope number
  // already given stays.
  if (adult && chance_.Permille(4)) {
    m.MemberStatus.Set("DE");
    m.DeathDate = SomeDayAfter(chance_, m.BirthDate, kThisYear);
    // The burial is put on the day of death.
    m.BurialDate = m.DeathDate;
  }
  // Drawn for every person, even those whose names MakeFamily later replaces, so every person uses
  // the same draws.
  const std::string fatherFirst = FirstName(true), motherFirst = FirstName(false);
  // For a wife, a separate surname serves as her maiden name in her parents' names.
  const std::string ownLast = relationship == 'W' ? Surname() : m.LastName.Str();
  p.FatherName = fatherFirst + " " + ownLast;
  // Written as "First (Maiden) Last", with the mother's maiden name drawn separately.
  p.MotherName = motherFirst + " (" + Surname() + ") " + ownLast;
  return p;
}

void ChurchMaker::AddExtra(int16_t personId, int slot, const std::string& text) {
  // Zeroed first, so any field not set here is zero or blank.
  MemberExtraRecord line{};
  line.PersonId = personId;
  line.ExtraSlot = static_cast<int16_t>(slot);
  line.Text.Set(text);
  // The order of the pushes is the order of the lines in MEMBEXT.TXT.
  extras.push_back(line);
}

// The lines a person has: none for some, all fourteen for a few, else each line
// with its own chance, the birthplace most often, children seldom.
void ChurchMaker::AddExtraLines(const Person& p, const std::string& spouse,
                                const std::vector<std::string>& children) {
  // Draws the lines of one person. Slot 12 onwards lists the children passed in, and invented ones
  // after them.
  const MemberRecord& m = p.Record;
  // Counted before the test, so members 997, 1994 and every 997th after them get all fourteen
  // lines.
  ++memberCount_;
  const bool all = memberCount_ % 997 == 0;
  // Of the others, 8% get no extra lines at all.
  if (!all && chance_.Percent(8)) return;
  // Used below for the wedding year in slot 6 and for children's birth years.
  const int birthYear = YearOf(m.BirthDate);
  const std::string since = std::to_string(YearOf(m.MemberSince));
  // the chance of each slot 1 to 14, in percent
  constexpr int kChance[] = {90, 50, 50, 40, 30, 25, 20, 15, 8, 2, 2, 15, 10, 5};
  // When `all` is false, each call uses up one draw, so the slots are always tested in this fixed
  // order.
  const auto wanted = [&](int slot) { return all || chance_.Percent(kChance[slot - 1]); };
  const int16_t id = m.PersonId;
  if (wanted(1)) AddExtra(id, 1, chance_.Pick(kBirthPlaces));
  if (wanted(2)) AddExtra(id, 2, p.FatherName);
  if (wanted(3)) AddExtra(id, 3, p.MotherName);
  if (wanted(4)) AddExtra(id, 4, chance_.Pick(kChurches));
  if (wanted(5)) AddExtra(id, 5, chance_.Pick(kChurches));
  if (wanted(6))
    AddExtra(
        id, 6,
        std::string(chance_.Pick(kChurches)) + ", " + std::to_string(birthYear + chance_.Between(19, 35)));
  // With no spouse in the household, a name is invented for someone of the other sex: a woman's
  // first name for a man, a man's for a woman.
  if (wanted(7)) AddExtra(id, 7, spouse.empty() ? FirstName(m.Sex.View() != "M") + " " + Surname() : spouse);
  if (wanted(8))
    AddExtra(id, 8,
             (chance_.Percent(60) ? "By transfer from " : "By profession of faith, ") +
                 std::string(chance_.Pick(kChurches)) + ", " + since);
  if (wanted(9)) AddExtra(id, 9, "Transferred to " + std::string(chance_.Pick(kChurches)));
  if (wanted(10)) AddExtra(id, 10, "Ashbury Springs Medical Center");
  if (wanted(11)) AddExtra(id, 11, chance_.Pick(kCemeteries));
  // Each slot from 12 up is a child line: slot 12 is the first child passed in, slot 13 the
  // second, and so on.
  for (int slot = 12; slot <= ExtraSlots; ++slot) {
    if (!wanted(slot)) continue;
    const std::size_t k = static_cast<std::size_t>(slot - 12);
    // Past the known children, a child is invented with the member's own last name and a sex drawn
    // evenly.
    const std::string name =
        k < children.size() ? children[k] : FirstName(chance_.Percent(50)) + " " + m.LastName.Str();
    // The child's birth year is the member's plus 22 to 38; the place is drawn from the
    // birthplaces.
    AddExtra(id, slot,
             name + ", b. " + std::to_string(birthYear + chance_.Between(22, 38)) + ", lives in " +
                 chance_.Pick(kBirthPlaces));
  }
}

// The family's size, category, surname and the relationship of each person come first, because
// each person is built from them. The family record is completed after its people exist, and each
// person's extra lines and member record are added last.
void ChurchMaker::MakeFamily(int16_t mailNumber) {
  FamilyRecord f{};
  f.MailNumber = mailNumber;
  // The weights add up to 100, so the average size is (20 + 50 + 51 + 72 + 60 + 48) / 100, which
  // is 3.01.
  constexpr int kSizeWeights[] = {20, 25, 17, 18, 12, 8};  // 1 to 6 members, 3.0 on average
  const int size = static_cast<int>(chance_.Weighted(kSizeWeights)) + 1;
  // 85% are AM. Of the remaining 15%, 55% are IN (8.25% of all) and the rest VI (6.75%).
  f.Category.Set(chance_.Percent(85) ? "AM" : chance_.Percent(55) ? "IN" : "VI");
  f.LastName.Set(Surname());
  // Who lives here: a couple (H, W) or one adult, then children, now and then a
  // grandparent (O) or a grandchild (G).
  const bool couple = size >= 2 && chance_.Percent(size == 2 ? 75 : 85);
  // In a couple the head is always the man; a single head is male 45% of the time.
  const bool headMale = couple || chance_.Percent(45);
  // Single households span older birth years, 1930 to 2000, than families, 1945 to 1995.
  const int headBirth = size == 1 ? chance_.Between(1930, 2000) : chance_.Between(1945, 1995);
  std::vector<char> relationships{'H'};
  if (couple) relationships.push_back('W');
  // Only the last place can be a grandparent (4%) or, failing that, a grandchild (3%). Every other
  // child place is a son or a daughter evenly.
  while (static_cast<int>(relationships.size()) < size) {
    const bool last = static_cast<int>(relationships.size()) == size - 1;
    relationships.push_back(last && chance_.Percent(4)   ? 'O'
                            : last && chance_.Percent(3) ? 'G'
                            : chance_.Percent(50)        ? 'S'
                                                         : 'D');
  }
  // A town is drawn by the weights in kTowns.
  const Town& town =
      kTowns[chance_.Weighted(std::size(kTowns), [](std::size_t i) { return kTowns[i].Weight; })];

  std::vector<Person> people;
  for (std::size_t i = 0; i < relationships.size(); ++i) {
    const char r = relationships[i];
    // A head takes headMale, a wife is female, a son male and a daughter female; grandparents and
    // grandchildren draw their sex evenly.
    const bool male = r == 'H'   ? headMale
                      : r == 'W' ? false
                      : r == 'S' ? true
                      : r == 'D' ? false
                                 : chance_.Percent(50);
    // Birth years relative to the head: a wife 3 years older to 6 younger, a grandparent 20 to 30
    // older, children 22 to 42 younger and grandchildren 45 to 55. Children and grandchildren are
    // capped at kThisYear - 1, so a head born 1990 with an offset of 40 gives 2024.
    const int birth = r == 'H'   ? headBirth
                      : r == 'W' ? headBirth + chance_.Between(-3, 6)
                      : r == 'O' ? headBirth - chance_.Between(20, 30)
                      : r == 'G' ? std::min(kThisYear - 1, headBirth + chance_.Between(45, 55))
                                 : std::min(kThisYear - 1, headBirth + chance_.Between(22, 42));
    // MemberSeq runs from 1, in the order of `relationships`.
    people.push_back(MakePerson(f, static_cast<int>(i) + 1, r, male, birth));
  }
  // The head names the family; a couple shares the wedding day.
  MemberRecord& head = people[0].Record;
  f.FirstName.Set(head.FirstName.View());
  // A couple is addressed as "Mr. & Mrs."; anyone else takes the head's own title, which is blank
  // for a minor.
  f.Title.Set(couple ? "Mr. & Mrs." : head.Title.View());
  if (couple) {
    // The wedding falls 20 to 35 years after the head's birth, capped at kThisYear - 1, and the
    // wife is given the same date.
    head.MarriedDate =
        SomeDay(chance_, std::min(kThisYear - 1, YearOf(head.BirthDate) + chance_.Between(20, 35)));
    people[1].Record.MarriedDate = head.MarriedDate;
  }
  const std::string headName = head.FirstName.Str() + " " + head.MiddleName.Str() + " " + head.LastName.Str();
  const std::string wifeName =
      couple ? people[1].Record.FirstName.Str() + " " + people[1].Record.LastName.Str() : "";
  std::vector<std::string> children;
  // Only sons and daughters are counted as children; grandparents and grandchildren are not.
  for (Person& p : people) {
    MemberRecord& m = p.Record;
    if (m.Relationship.View() != "S" && m.Relationship.View() != "D") continue;
    children.push_back(m.FirstName.Str() + " " + m.LastName.Str());
    // A male head becomes the father in the child's extra lines, and a wife the mother. Otherwise
    // the names drawn in MakePerson stay.
    p.FatherName = headMale ? headName : p.FatherName;
    if (couple) p.MotherName = wifeName;
    // Either parent number depends on this single draw: a couple gives both, a male head alone
    // gives FatherId, a female head alone gives MotherId.
    if (chance_.Percent(75)) {  // the rest wait for TESSUTIL's number walk
      if (headMale) m.FatherId = head.PersonId;
      if (couple)
        m.MotherId = people[1].Record.PersonId;
      else if (!headMale)
        m.MotherId = head.PersonId;
    }
  }

  // A house number from 1 to 9999, a street and a street kind, such as "218 Oak Lane".
  f.Address.Set(std::to_string(chance_.Between(1, 9999)) + " " + chance_.Pick(kStreets) + " " +
                chance_.Pick(kStreetKinds));
  f.City.Set(town.Name);
  f.State.Set(town.State);
  // 5 families in 1000 have no ZIP. 5% of the rest get a ZIP+4 such as "45391-1234", ten
  // characters, the width of the zip column.
  if (!chance_.Permille(5))
    f.Zip.Set(std::string(town.Zip) +
              (chance_.Percent(5) ? "-" + std::to_string(chance_.Between(1000, 9999)) : ""));
  if (chance_.Percent(30)) f.Special1.Set("EM");
  if (chance_.Permille(2)) f.Special2.Set("ST");
  constexpr const char* kSpecial3[] = {"CH", "SS", "YG", ""};
  // The weights add up to 100, so 72% of families have an empty third special field.
  f.Special3.Set(kSpecial3[chance_.Weighted({12, 10, 6, 72})]);
  f.DateRegistered = SomeDay(chance_, chance_.Between(1960, kThisYear));
  // "Y" for more than two people, or for two who are not a couple, such as a parent and a child.
  f.AndFamily.Set(size > 2 || (size == 2 && !couple) ? "Y" : "N");
  f.Mailout.Set(chance_.Percent(94) ? "Y" : "N");
  if (chance_.Percent(90)) f.HomePhone.Set(Phone());
  f.Publish.Set(chance_.Percent(92) ? "Y" : "N");
  f.VisitArea.Set(town.Area);
  // Couples are M. A single person born before 1955 is W. Everyone else, including parents without
  // a partner, is S 60% of the time and D otherwise.
  f.MaritalCode.Set(couple                                       ? "M"
                    : size == 1 && YearOf(head.BirthDate) < 1955 ? "W"
                    : chance_.Percent(60)                        ? "S"
                                                                 : "D");
  if (chance_.Percent(15)) f.Note.Set(chance_.Pick(kNotes));
  if (chance_.Percent(40)) {
    std::string initials;
    // Three capital letters, each drawn evenly from A to Z.
    for (int i = 0; i < 3; ++i) initials += static_cast<char>('A' + chance_.Between(0, 25));
    f.WhoVisits.Set(initials);
  }
  // Pushed before the members, so each family's record comes before its people in the lists.
  families.push_back(f);

  // Extra lines are drawn before the member is stored. The spouse goes only to the head and wife
  // of a couple, and so does the list of children.
  for (std::size_t i = 0; i < people.size(); ++i) {
    const char r = relationships[i];
    const std::string spouse = !couple ? "" : r == 'H' ? wifeName : r == 'W' ? headName : "";
    AddExtraLines(people[i], spouse, r == 'H' || r == 'W' ? children : std::vector<std::string>{});
    members.push_back(people[i].Record);
  }
}

// ---- Writing the files ----------------------------------------------------------------

// A column of the exchange files, for the tab-separated copy and its table.
struct Column {
  // One fixed column of an exchange line. TabSeparated cuts the lines by these widths, so they
  // must match the columns ExportLine writes, or fields would be cut in the wrong places.
  const char* Name;
  // Only a last column may be 0; a 0 anywhere else would take in every later field.
  int Width;  // 0: the rest of the line
  const char* Type;
};

// clang-format off
const Column kMailColumns[] = {
    {"mail_no", 5, "INTEGER"}, {"category", 2, "TEXT"}, {"last_name", 25, "TEXT"},
    {"first_name", 20, "TEXT"}, {"title", 10, "TEXT"}, {"address", 30, "TEXT"},
    {"city", 20, "TEXT"}, {"state", 2, "TEXT"}, {"zip", 10, "TEXT"},
    {"special1", 2, "TEXT"}, {"special2", 2, "TEXT"}, {"special3", 2, "TEXT"},
    {"date_registered", 8, "INTEGER"}, {"and_family", 1, "TEXT"}, {"mailout", 1, "TEXT"},
    {"home_phone", 14, "TEXT"}, {"publish", 1, "TEXT"}, {"visit_area", 4, "TEXT"},
    {"marital_code", 1, "TEXT"}, {"note", 30, "TEXT"}, {"who_visits", 3, "TEXT"}};

// The member table, with columns in the order and widths of a MEMBERS.TXT line; dates are YYYYMMDD
// integers.
const Column kMemberColumns[] = {
    {"mail_no", 5, "INTEGER"}, {"member_seq", 2, "INTEGER"}, {"member_status", 2, "TEXT"},
    {"last_name", 25, "TEXT"}, {"first_name", 20, "TEXT"}, {"middle_name", 20, "TEXT"},
    {"title", 10, "TEXT"}, {"relationship", 1, "TEXT"}, {"sex", 1, "TEXT"},
    {"work_phone", 20, "TEXT"}, {"adult", 1, "TEXT"}, {"occupation", 30, "TEXT"},
    {"employed_at", 30, "TEXT"}, {"special_needs1", 2, "TEXT"}, {"special_needs2", 2, "TEXT"},
    {"special_needs3", 2, "TEXT"}, {"special_needs4", 2, "TEXT"}, {"special_needs5", 2, "TEXT"},
    {"birth_date", 8, "INTEGER"}, {"married_date", 8, "INTEGER"}, {"member_since", 8, "INTEGER"},
    {"confirmed_date", 8, "INTEGER"}, {"baptized_date", 8, "INTEGER"}, {"death_date", 8, "INTEGER"},
    {"burial_date", 8, "INTEGER"}, {"change_date", 8, "INTEGER"}, {"envelope_no", 5, "INTEGER"},
    {"person_id", 5, "INTEGER"}, {"father_id", 5, "INTEGER"}, {"mother_id", 5, "INTEGER"}};

// Person number, slot, then the text to the end of the line.
const Column kExtraColumns[] = {
    {"person_id", 5, "INTEGER"}, {"slot", 2, "INTEGER"}, {"text", 0, "TEXT"}};
// clang-format on

struct Table {
  // Names the table used in schema.sql; Columns points at Count entries.
  const char* Name;
  const Column* Columns;
  std::size_t Count;
};

// The fields of a fixed-column line, blanks trimmed, separated by tabs, in UTF-8.
std::string TabSeparated(std::string_view line, const Table& table) {
  std::string out;
  std::size_t at = 0;
  for (std::size_t i = 0; i < table.Count; ++i) {
    const int width = table.Columns[i].Width;
    // A line shorter than a column's start gives an empty field, not an error.
    std::string_view field =
        at >= line.size()
            ? std::string_view()
            : line.substr(at, width == 0 ? std::string_view::npos : static_cast<std::size_t>(width));
    // Moves past the field by its width; after a width-0 column nothing further is read.
    at += static_cast<std::size_t>(width);
    // Trims leading and trailing blanks: "   42" becomes "42", and an all-blank field becomes
    // empty.
    const std::size_t first = field.find_first_not_of(' ');
    field = first == std::string_view::npos ? std::string_view()
                                            : field.substr(first, field.find_last_not_of(' ') - first + 1);
    if (i > 0) out += '\t';
    // ASCII bytes are copied unchanged; any byte from 0x80 up is turned from code page 437 into
    // its UTF-8 form, which may be several bytes.
    for (char c : field)
      out += static_cast<unsigned char>(c) < 0x80 ? std::string(1, c)
                                                  : platform::Cp437ToUtf8(static_cast<uint8_t>(c));
  }
  // Each row ends with LF alone, unlike the CR LF of the exchange files.
  out += '\n';
  return out;
}

// For the extra lines this gives "CREATE TABLE membext (person_id INTEGER, slot INTEGER, text
// TEXT);".
std::string CreateTable(const Table& table) {
  std::string sql = std::string("CREATE TABLE ") + table.Name + " (";
  for (std::size_t i = 0; i < table.Count; ++i) {
    sql += std::string(i > 0 ? ", " : "") + table.Columns[i].Name + " " + table.Columns[i].Type;
  }
  return sql + ");\n";
}

// One record type's two outputs: the exchange file, always, and the tab-separated copy, when one
// is asked for.
struct Output {
  std::ofstream Text, Tabs;
  bool Open(const std::string& text, const std::string& tabs) {
    // Binary mode, so the "\r\n" written is stored as it is on every platform.
    Text.open(text, std::ios::binary);
    if (!tabs.empty()) Tabs.open(tabs, std::ios::binary);
    // False when either file could not be opened. With no TSV name, only the exchange file counts.
    return Text.is_open() && (tabs.empty() || Tabs.is_open());
  }
};

// Each record is formatted once by the export's line writer. The same text becomes both the CR LF
// exchange line and the tab-separated row, so the two files always agree.
template <typename Record>
bool WriteRecords(const std::vector<Record>& records, const Table& table, const std::string& textName,
                  const std::string& tabsName) {
  Output out;
  if (!out.Open(textName, tabsName)) return false;
  for (const Record& r : records) {
    const std::string line = ExportLine(r);
    out.Text << line << "\r\n";
    if (out.Tabs.is_open()) out.Tabs << TabSeparated(line, table);
  }
  // Checks the stream state only at the end; a write that failed partway shows up here as false.
  return out.Text.good() && (!out.Tabs.is_open() || out.Tabs.good());
}

bool WriteSettingsFile(const std::string& name, int families, int persons, int envelopes) {
  std::ofstream out(name, std::ios::binary);
  const std::string lines[24] = {std::to_string(families),
                                 std::to_string(persons),
                                 std::to_string(envelopes),
                                 "true",
                                 "seq",
                                 "",
                                 "",
                                 "Bethany Meadow Church",
                                 "218 Linden Avenue",
                                 "Ashbury Springs, OH 45391",
                                 "Ashbury Springs",
                                 "OH",
                                 "45391",
                                 "(555) 301-4400",
                                 "Ashbury Springs, Ohio",
                                 "Baptized at Bethany Meadow Church",
                                 "Confirmed at Bethany Meadow Church",
                                 "Married at Bethany Meadow Church",
                                 "By transfer from ",
                                 "By profession of faith",
                                 "Transferred to ",
                                 "Meadow Lawn Cemetery, Ashbury Springs",
                                 "Ashbury Springs Medical Center",
                                 "Moved away, address unknown"};
  // CR LF after every line, the last included.
  for (const std::string& line : lines) out << line << "\r\n";
  return out.good();
}

// Exit code 2 marks a command line that was not understood.
int Usage() {
  std::fprintf(stderr, "usage: make_church [--seed N] [--tsv FOLDER] FOLDER FAMILIES\n");
  return 2;
}

}  // namespace

// Reads the options, makes every family in order, then writes the files, stopping at the first
// write that fails.
int main(int argc, char** argv) {
  uint64_t seed = 1994;
  std::string tsvFolder;
  int arg = 1;
  // Options come in pairs, each with one value, and end at the first argument not starting with
  // '-'. An option with no value left stops the loop, and the count check below then refuses it.
  for (; arg + 1 < argc && argv[arg][0] == '-'; arg += 2) {
    const std::string option = argv[arg];
    if (option == "--seed")
      seed = std::strtoull(argv[arg + 1], nullptr, 10);
    else if (option == "--tsv")
      tsvFolder = std::string(argv[arg + 1]) + "/";
    else
      return Usage();
  }
  // Exactly FOLDER and FAMILIES must remain.
  if (argc - arg != 2) return Usage();
  const std::string folder = std::string(argv[arg]) + "/";
  // Text that is not a number gives 0, which the range test refuses.
  const int familyCount = std::atoi(argv[arg + 1]);
  // Keeps each mail number within the int16_t it is cast to in the loop below.
  if (familyCount < 1 || familyCount > 9999) {
    std::fprintf(stderr, "make_church: FAMILIES is 1 to 9999\n");
    return 2;
  }

  ChurchMaker church(seed);
  // Mail numbers run from 1 to the count, one family each, made in order, so a seed and a count
  // always give the same files.
  for (int f = 1; f <= familyCount; ++f) church.MakeFamily(static_cast<int16_t>(f));

  const Table mail{"mail", kMailColumns, std::size(kMailColumns)};
  const Table members{"members", kMemberColumns, std::size(kMemberColumns)};
  const Table extras{"membext", kExtraColumns, std::size(kExtraColumns)};
  // An empty name tells Output::Open to write no tab-separated copy.
  const auto tabs = [&](const char* name) { return tsvFolder.empty() ? std::string() : tsvFolder + name; };
  // && stops at the first failed write, so CHIDENT.DAT, written last, appears only when all three
  // exchange files were written.
  bool written =
      WriteRecords(church.families, mail, folder + "MAIL.TXT", tabs("MAIL.TSV")) &&
      WriteRecords(church.members, members, folder + "MEMBERS.TXT", tabs("MEMBERS.TSV")) &&
      WriteRecords(church.extras, extras, folder + "MEMBEXT.TXT", tabs("MEMBEXT.TSV")) &&
      WriteSettingsFile(folder + SettingsFileName, familyCount, church.lastPerson, church.lastEnvelope);
  // The schema is written only when every data file succeeded and a TSV folder was given.
  if (written && !tsvFolder.empty()) {
    std::ofstream schema(tsvFolder + "schema.sql", std::ios::binary);
    schema << CreateTable(mail) << CreateTable(members) << CreateTable(extras);
    written = schema.good();
  }
  // The message names the FOLDER argument even when the failure was in the TSV folder.
  if (!written) {
    std::fprintf(stderr, "make_church: cannot write the church into %s\n", argv[arg]);
    return 1;
  }
  // Printed only on success; the counts are the sizes of the three lists written.
  std::printf("%zu families, %zu members, %zu extra lines\n", church.families.size(), church.members.size(),
              church.extras.size());
  return 0;
}
