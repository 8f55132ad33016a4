#include "discsplit/platform/convert.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace discsplit {
namespace {

struct ConvertCase {
  std::string text;
  std::optional<int64_t> value;  // nullopt: the conversion must fail
};

void PrintTo(const ConvertCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

std::string NotInteger(const std::string& text) {
  return "'" + text + "' is not a valid integer value";
}

// Rules both widths share; each text is well inside the 32-bit range.
const ConvertCase kCommonCases[] = {
    {"0", 0},
    {"7", 7},
    {"10", 10},
    {"0007", 7},
    {"+12", 12},
    {"-12", -12},
    {"-0", 0},
    {"   42", 42},
    {"  -42", -42},
    {"$1F", 31},
    {"$ff", 255},
    {"x10", 16},
    {"X10", 16},
    {"0x10", 16},
    {"0X1a", 26},
    {"-$10", -16},
    {"+0x10", 16},
    {"  $A", 10},
    {"00x10", std::nullopt},  // the prefix only counts at the start
    {"", std::nullopt},
    {" ", std::nullopt},
    {"    ", std::nullopt},
    {"12 ", std::nullopt},
    {"1 2", std::nullopt},
    {"\t12", std::nullopt},
    {"12\n", std::nullopt},
    {"+", std::nullopt},
    {"-", std::nullopt},
    {"+-1", std::nullopt},
    {"- 1", std::nullopt},
    {"$", std::nullopt},
    {"x", std::nullopt},
    {"0x", std::nullopt},
    {"-0x", std::nullopt},
    {"$G", std::nullopt},
    {"0x1g", std::nullopt},
    {"1e3", std::nullopt},
    {"1.5", std::nullopt},
    {"1,000", std::nullopt},
    {"abc", std::nullopt},
    {"name.iso", std::nullopt},
    {"$$1", std::nullopt},
    {"0x$1", std::nullopt},
};

const ConvertCase kInt32Limits[] = {
    {"2147483647", 2147483647},
    {"-2147483648", -2147483647LL - 1},
    {"2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"$7FFFFFFF", 2147483647},
    {"-$80000000", -2147483647LL - 1},
    {"$80000000", std::nullopt},
    {"0xFFFFFFFF", std::nullopt},
    {"4294967296", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"00000000002147483647", 2147483647},
};

const ConvertCase kInt64Limits[] = {
    {"2147483648", 2147483648LL},
    {"9223372036854775807", INT64_MAX},
    {"-9223372036854775808", INT64_MIN},
    {"9223372036854775808", std::nullopt},
    {"-9223372036854775809", std::nullopt},
    {"18446744073709551616", std::nullopt},
    {"$7FFFFFFFFFFFFFFF", INT64_MAX},
    {"-0x8000000000000000", INT64_MIN},
    {"0x8000000000000000", std::nullopt},
    {"$FFFFFFFFFFFFFFFF", std::nullopt},
    {"$10000000000000000", std::nullopt},
};

template <typename Convert>
void Check(const ConvertCase& c, Convert convert) {
  if (c.value) {
    EXPECT_EQ(convert(c.text), *c.value);
    return;
  }
  try {
    const auto result = convert(c.text);
    ADD_FAILURE() << "converted to " << result;
  } catch (const ConvertError& e) {
    EXPECT_EQ(e.what(), NotInteger(c.text));
  }
}

class StrToIntCommon : public testing::TestWithParam<ConvertCase> {};
TEST_P(StrToIntCommon, ThirtyTwoBit) { Check(GetParam(), StrToInt); }
TEST_P(StrToIntCommon, SixtyFourBit) { Check(GetParam(), StrToInt64); }
INSTANTIATE_TEST_SUITE_P(Rules, StrToIntCommon, testing::ValuesIn(kCommonCases));

class StrToInt32Limits : public testing::TestWithParam<ConvertCase> {};
TEST_P(StrToInt32Limits, Range) { Check(GetParam(), StrToInt); }
INSTANTIATE_TEST_SUITE_P(Limits, StrToInt32Limits, testing::ValuesIn(kInt32Limits));

class StrToInt64Limits : public testing::TestWithParam<ConvertCase> {};
TEST_P(StrToInt64Limits, Range) { Check(GetParam(), StrToInt64); }
INSTANTIATE_TEST_SUITE_P(Limits, StrToInt64Limits, testing::ValuesIn(kInt64Limits));

TEST(IntToStr, RoundTripsThroughStrToInt64) {
  for (const int64_t value : {int64_t{0}, int64_t{1}, int64_t{-1}, int64_t{6}, int64_t{2147483648},
                              INT64_MAX, INT64_MIN}) {
    const std::string text = IntToStr(value);
    EXPECT_EQ(StrToInt64(text), value) << text;
    EXPECT_NE(text.front(), '+');
    EXPECT_EQ(text.find_first_of(" ,."), std::string::npos) << text;
  }
  EXPECT_EQ(IntToStr(-9223372036854775807LL - 1), "-9223372036854775808");
  EXPECT_EQ(IntToStr(4589843), "4589843");
}

TEST(FormatMinDigits, PadsLikePrintf) {
  struct Case {
    int64_t value;
    int digits;
    const char* text;
  };
  const Case cases[] = {
      {1, 4, "0001"},     {12, 4, "0012"},     {9999, 4, "9999"},  {10000, 4, "10000"},
      {123456, 4, "123456"}, {0, 4, "0000"},   {-5, 4, "-0005"},   {-12345, 4, "-12345"},
      {7, 1, "7"},        {0, 0, ""},          {INT64_MIN, 4, "-9223372036854775808"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatMinDigits(c.value, c.digits), c.text) << c.value << " %." << c.digits << "d";
    char expected[64];
    std::snprintf(expected, sizeof expected, "%.*lld", c.digits, static_cast<long long>(c.value));
    EXPECT_EQ(FormatMinDigits(c.value, c.digits), expected);
  }
}

}  // namespace
}  // namespace discsplit
