// The page's stage editor: its rules for changing a stage, and the stage
// link that carries stages in a link's part after '#'.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "stage/stage_file.h"
#include "tools/stage/stage_edit.h"
#include "tools/stage/stage_game.h"
#include "tools/stage/stage_link.h"
#include "tools/stage/stage_text.h"

namespace {

namespace fs = std::filesystem;

// What `kelvaro-stage build` writes for this text.
TStageBytes Built(const std::string& text) { return EncodeStageImage(ParseStageText(text)); }

// Runs one change and gives the text of its refusal, or "" when it is taken, so a table can expect
// "" for success. Other exception types pass through.
std::string Refusal(const std::function<void()>& change) {
  try {
    change();
  } catch (const TStageEditError& error) {
    return error.what();
  }
  return "";
}

TEST(StageDraft, ChangesMadeOneByOneWriteTheBytesTheToolBuilds) {
  TStageDraft draft;
  EXPECT_EQ(draft.Bytes(), Built("goal 50 50 10\n")) << "a new stage: the goal where a reset puts it, no planet";
  EXPECT_EQ(draft.AddPlanet(120, 200), 0);
  EXPECT_EQ(draft.AddPlanet(300, 100), 1);
  EXPECT_EQ(draft.AddPlanet(250, 330), 2);
  draft.Resize(1, 25);
  draft.Flip(1);
  draft.Move(GoalBody, 370, 360);
  draft.SetField(GoalBody, "radius", " 12 ");
  draft.SetField(2, "attract", "0");
  // Later planets move down a slot: the old planet 1 at 300, 100 becomes planet 0 and the old
  // planet 2 becomes planet 1, the order the expected text has.
  draft.RemovePlanet(0);
  EXPECT_EQ(draft.Bytes(), Built("planet 0 300 100 25 0\nplanet 1 250 330 20 0\ngoal 370 360 12\n"));
  draft.RemovePlanet(1);
  draft.RemovePlanet(0);
  EXPECT_EQ(draft.Bytes(), Built("goal 370 360 12\n")) << "removed planets leave nothing in their slots";
}

// Presses and drags are clamped where typed numbers are refused: -30, 500 becomes 0, 399, and a
// radius of 0 becomes 1.
TEST(StageDraft, HoldsPressesAndDragsToTheFieldAndTheRadiusRange) {
  TStageDraft draft;
  draft.AddPlanet(-30, 500);
  draft.Move(GoalBody, 9999, -1);
  draft.Resize(0, 0);
  // 2^40 does not fit in 32 bits, and its low 32 bits are all zero. Narrowing it before clamping
  // would give radius 1 instead of 400.
  draft.Resize(GoalBody, std::int64_t{1} << 40);
  EXPECT_EQ(draft.Bytes(), Built("planet 0 0 399 1 1\ngoal 399 0 400\n"));
}

TEST(StageDraft, RefusesNumbersOutsideTheRulesAndChangesNothing) {
  struct TCase {
    int body;
    const char* field;
    const char* text;
    const char* refusal;  // empty: taken
  };
  // Twenty nines do not fit in 64 bits, so they get a message of their own instead of the range.
  // Each case starts with one planet, hence "the stage has 1" for body 3.
  const TCase cases[] = {
      {0, "x", "399", ""},
      {0, "x", "400", "x: 400 lies outside 0 to 399, the playfield"},
      {0, "y", "-1", "y: -1 lies outside 0 to 399, the playfield"},
      {0, "radius", "0", "radius: 0 lies outside 1 to 400"},
      {GoalBody, "radius", "401", "radius: 401 lies outside 1 to 400"},
      {0, "x", "abc", "x: 'abc' is not a whole number"},
      {0, "x", "12.5", "x: '12.5' is not a whole number"},
      {0, "x", "1e3", "x: '1e3' is not a whole number"},
      {0, "y", "", "y: a whole number is needed"},
      {0, "y", "99999999999999999999", "y: 99999999999999999999 is far too large"},
      {0, "attract", "2", "attract: 2 is neither 0 (pushes) nor 1 (pulls)"},
      {GoalBody, "attract", "1", "the goal neither pulls nor pushes"},
      {0, "spare", "1", "no field 'spare' (x, y, radius, attract)"},
      {3, "x", "10", "there is no planet 3 (the stage has 1)"},
  };
  for (const TCase& c : cases) {
    TStageDraft draft;
    draft.AddPlanet(100, 100);
    const TStageBytes before = draft.Bytes();
    EXPECT_EQ(Refusal([&] { draft.SetField(c.body, c.field, c.text); }), c.refusal) << c.field << " '" << c.text << "'";
    if (*c.refusal != '\0') {
      EXPECT_EQ(draft.Bytes(), before) << c.field << " '" << c.text << "'";
    }
  }
}

TEST(StageDraft, KeepsWhatALoadedRecordHoldsUntilAChangeTouchesIt) {
  // An odd record: centres off the field, an Attract of 2, unread fields and
  // fill bytes, a slot above PlanetHigh.
  const std::string odd =
      "planet 0 -50 120 20 2 spare 7 fill 1 2 3\nplanet 1 200 420 30 0 dx 5\nslot 5 10 10 10 1\ngoal 380 -20 12 "
      "attract 9\n";
  TStageDraft draft(ParseStageText(odd));
  EXPECT_EQ(draft.Bytes(), Built(odd)) << "untouched, the same file";
  draft.SetField(0, "x", "-50");  // the value it holds is kept, though off the field
  draft.SetField(0, "y", "130");
  draft.Flip(0);
  EXPECT_EQ(draft.Bytes(),
            Built("planet 0 -50 130 20 0 spare 7 fill 1 2 3\nplanet 1 200 420 30 0 dx 5\nslot 5 10 10 10 1\n"
                  "goal 380 -20 12 attract 9\n"));
  // Planet 1 already holds y 420, off the field. That exempts only the value it holds, so a
  // different one off the field is still refused.
  EXPECT_EQ(Refusal([&] { draft.SetField(1, "y", "421"); }), "y: 421 lies outside 0 to 399, the playfield");
}

TEST(StageDraft, CountsPlanetsAsTheGameLoadsThem) {
  TStageImage many = ParseStageText("goal 200 200 10\n");
  for (int i = 0; i < PlanetSlots; ++i)
    many.record.Planets[static_cast<std::size_t>(i)] = TBody{10 * i, 100, 0, 0, 5, 0, 1};
  // Counts as 19, the last slot, so 20 planets are live. The stored 1000 itself stays until a
  // change is taken.
  many.record.PlanetHigh = 1000;
  TStageDraft full(many);
  EXPECT_EQ(full.PlanetCount(), PlanetSlots);
  EXPECT_EQ(Refusal([&] { full.AddPlanet(10, 10); }), "a stage holds at most 20 planets");
  EXPECT_EQ(full.Image(), many);
  full.RemovePlanet(19);
  EXPECT_EQ(full.Image().record.PlanetHigh, 18) << "PlanetHigh held to the last slot, then one less";

  TStageImage none = many;
  // Counts as no planets, though all 20 slots still hold bodies. Adding one has to set PlanetHigh
  // to 0, not to -6.
  none.record.PlanetHigh = -7;
  TStageDraft empty(none);
  EXPECT_EQ(empty.PlanetCount(), 0);
  EXPECT_EQ(Refusal([&] { empty.Move(0, 1, 1); }), "there is no planet 0 (the stage has 0)");
  EXPECT_EQ(empty.AddPlanet(50, 60), 0);
  EXPECT_EQ(empty.Image().record.PlanetHigh, 0);
  EXPECT_EQ(empty.Body(0), (TBody{50, 60, 0, 0, PlanetStartRadius, 0, 1}))
      << "a new planet takes slot 0 whatever it held";
}

// ---- the stage link, read back by a decoder of its own ----

constexpr std::string_view Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

// Works bit by bit, low bit first, from all ones and inverted at the end. It is written out here
// so that it does not lean on the code under test.
std::uint32_t ReferenceCrc32(const std::vector<std::uint8_t>& bytes) {
  std::uint32_t crc = 0xFFFFFFFF;
  for (std::uint8_t byte : bytes) {
    crc ^= byte;
    for (int k = 0; k < 8; ++k) crc = (crc & 1) != 0 ? (crc >> 1) ^ 0xEDB88320 : crc >> 1;
  }
  return ~crc;
}

// Writes the bytes as '0' and '1', high bit first, fills up with zeros to a multiple of six and
// looks up each group. The byte 255 gives 111111 and 110000, values 63 and 48, so "_w".
std::string Encode(const std::vector<std::uint8_t>& bytes) {
  std::string bits, text;
  for (std::uint8_t byte : bytes) {
    for (int k = 7; k >= 0; --k) bits += static_cast<char>('0' + (byte >> k & 1));
  }
  while (bits.size() % 6 != 0) bits += '0';
  for (std::size_t i = 0; i < bits.size(); i += 6) text += Alphabet[std::stoul(bits.substr(i, 6), nullptr, 2)];
  return text;
}

// Takes whole bytes and drops the bits left over: "_w" has 12 bits, so it gives 255 and four bits
// are dropped. Characters outside Alphabet are not reported, so the "kelvaro1." prefix must be cut
// off first.
std::vector<std::uint8_t> Decode(std::string_view text) {
  std::string bits;
  for (char c : text) {
    const std::size_t value = Alphabet.find(c);
    for (int k = 5; k >= 0; --k) bits += static_cast<char>('0' + (value >> k & 1));
  }
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i + 8 <= bits.size(); i += 8)
    bytes.push_back(static_cast<std::uint8_t>(std::stoul(bits.substr(i, 8), nullptr, 2)));
  return bytes;
}

// A link of the given payload, with the check appended over `checked`.
std::string LinkOf(std::vector<std::uint8_t> payload, const std::vector<std::uint8_t>& checked) {
  // A real link's check covers the records with their zero runs expanded, not the payload as sent,
  // so the two are passed apart. Giving other bytes makes a link whose check fails.
  const std::uint32_t crc = ReferenceCrc32(checked);
  for (int k = 0; k < 4; ++k) payload.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
  return "kelvaro1." + Encode(payload);
}

std::vector<TStageBytes> ShippedStages() {
  std::vector<TStageBytes> stages;
  for (int i = 0; i <= LastStageIndex; ++i)
    stages.push_back(ReadStageBytes((fs::path(KELVARO_SOURCE_DIR) / "data" / StageFileNames[i]).string()));
  return stages;
}

TEST(StageLink, CarriesEveryByteOfEveryRecordAndIsWhatItsFormatSays) {
  EXPECT_EQ(ReferenceCrc32({'1', '2', '3', '4', '5', '6', '7', '8', '9'}), 0xCBF43926u)
      << "the reference check is CRC-32";
  std::vector<TStageBytes> stages = ShippedStages();
  std::mt19937 random(7);
  TStageBytes noise;
  // Makes over a quarter of the bytes zero, so that runs occur; plain random bytes hold a zero
  // about once in 256.
  for (std::uint8_t& byte : noise) byte = static_cast<std::uint8_t>(random() % 4 == 0 ? 0 : random());
  stages.back() = noise;  // eleven stages, the last one any bytes at all
  const std::string link = StageLink(stages);
  EXPECT_EQ(ReadStageLink(link), stages);
  EXPECT_LT(link.size(), 3000u) << "the stages' zero bytes take little room";

  // Its bytes: the count, the records with each zero run as a zero and its
  // length, the check.
  ASSERT_EQ(link.substr(0, 9), "kelvaro1.");
  const std::vector<std::uint8_t> payload = Decode(link.substr(9));
  std::vector<std::uint8_t> checked{payload[0]};
  // Expands the runs: 5 0 3 7 stands for 5 0 0 0 7. The count in payload[0] is taken as it is, and
  // the bound i + 4 keeps out the four bytes of the check. A length is one byte, so more than 255
  // zeros take several pairs.
  for (std::size_t i = 1; i + 4 < payload.size(); ++i) {
    if (payload[i] != 0)
      checked.push_back(payload[i]);
    else
      checked.insert(checked.end(), payload[++i], std::uint8_t{0});
  }
  ASSERT_EQ(checked.size(), 1 + stages.size() * StageRecordSize);
  EXPECT_EQ(checked[0], stages.size());
  EXPECT_TRUE(std::equal(stages[3].begin(), stages[3].end(), checked.begin() + 1 + 3 * StageRecordSize));
  // Building the link again from these bytes shows that the check covers the count as well as the
  // records, and that the filling bits are zero.
  EXPECT_EQ(LinkOf(std::vector<std::uint8_t>(payload.begin(), payload.end() - 4), checked), link);
}

TEST(StageLink, NamesWhatIsWrongWithABadLink) {
  const std::vector<TStageBytes> one = {Built("planet 0 120 200 20 1\nplanet 1 300 100 25 0\ngoal 370 370 12\n")};
  const std::string good = StageLink(one);
  std::string changed = good;
  // Puts in a letter that differs from the old one. Here it turns the 0 that opens the run after
  // planet 0's y into 1, so 11 zeros are read as the two bytes 1 and 11. The record comes out 9
  // bytes short, which is reported before the check is compared.
  changed[20] = changed[20] == 'A' ? 'B' : 'A';
  const std::vector<std::uint8_t> payload = Decode(good.substr(9));
  const std::vector<std::uint8_t> unchecked(payload.begin(), payload.end() - 4);
  // The record with its zeros written out instead of as runs: the second of two zeros is then read
  // as a length of 0, which is refused.
  std::vector<std::uint8_t> whole{1};
  whole.insert(whole.end(), one[0].begin(), one[0].end());
  std::vector<std::uint8_t> twelve{12};
  for (int i = 0; i < 12; ++i) twelve.insert(twelve.end(), one[0].begin(), one[0].end());
  struct TCase {
    std::string fragment;
    // True when the fragment is no stage link at all, such as "top"; false for a stage link that
    // cannot be read, even one of another version.
    bool foreign;
    std::string message;
  };
  // The good link ends on a full group of four characters. One fewer loses a byte, so the check is
  // taken one byte earlier and the last run loses its length. Two fewer leave filling bits that
  // are not zero, and three fewer leave a lone character, too little for a byte.
  const TCase cases[] = {
      {"", true, "the part after '#' is not a stage link"},
      {"top", true, "the part after '#' is not a stage link"},
      {"kelvaro", true, "the part after '#' is not a stage link"},
      {"kelvarox.AAAA", true, "the part after '#' is not a stage link"},
      {"kelvaro2.AAAA", false,
       "the link was made by another version of the page (kelvaro2); this page reads kelvaro1 links"},
      {"kelvaro1.", false, "the link is damaged: it was cut short"},
      {good.substr(0, good.size() - 1), false, "the link is damaged: a run of zero bytes has no length"},
      {good.substr(0, good.size() - 2), false,
       "the link is damaged: its last character does not end a link (a character was changed or lost)"},
      {good.substr(0, good.size() - 3), false,
       "the link is damaged: it ends in the middle of a byte (a character was lost)"},
      {good.substr(0, good.size() - 4), false, "the link is damaged: it was cut short"},
      {good.substr(0, 20), false, "the link is damaged: it was cut short"},
      {changed, false, "the link is damaged: it was cut short"},
      {LinkOf(unchecked, {1, 2, 3}), false,
       "the link is damaged: its check does not match (a character was changed, added or lost)"},
      {good.substr(0, 12) + "%20" + good.substr(12), false,
       "the link is damaged: it holds '%' where only letters, digits, '-' and '_' belong"},
      {good + "=", false, "the link is damaged: it holds '=' where only letters, digits, '-' and '_' belong"},
      {good.substr(0, 12) + "\xE2\x80\xA6", false,
       "the link is damaged: it holds byte 0xE2 where only letters, digits, '-' and '_' belong"},
      {LinkOf(whole, whole), false, "the link is damaged: a run of zero bytes has no length"},
      {LinkOf(twelve, twelve), false, "the link is damaged: it says it holds 12 stages, where a link holds 1 to 11"},
      {LinkOf({0}, {0}), false, "the link is damaged: it says it holds 0 stages, where a link holds 1 to 11"},
      {"kelvaro1." + std::string(20000, 'A'), false, "the link is damaged: it is longer than any link of 11 stages"},
  };
  for (const TCase& c : cases) {
    try {
      ReadStageLink(c.fragment);
      ADD_FAILURE() << "read '" << c.fragment.substr(0, 40) << "'";
    } catch (const TStageLinkError& error) {
      EXPECT_EQ(error.what(), c.message) << c.fragment.substr(0, 40);
      EXPECT_EQ(error.Foreign, c.foreign) << c.fragment.substr(0, 40);
    }
  }
  // The writer keeps the same limits of 1 to 11 stages as the reader, but refuses with
  // invalid_argument.
  EXPECT_THROW(StageLink({}), std::invalid_argument);
  EXPECT_THROW(StageLink(std::vector<TStageBytes>(12)), std::invalid_argument);
}

}  // namespace
