#include <KestioDomain/ReferenceDate.h>
#include <KestioDomain/Uuid.h>

#include <gtest/gtest.h>

#include <set>

namespace kestio {
namespace {

TEST(Uuid, ReadsEitherCaseWritesUpper)
{
    const auto lower = Uuid::parse("0f8e3c1a-9b2d-4e5f-8a7b-6c5d4e3f2a1b");
    const auto upper = Uuid::parse("0F8E3C1A-9B2D-4E5F-8A7B-6C5D4E3F2A1B");
    ASSERT_TRUE(lower);
    ASSERT_TRUE(upper);
    EXPECT_EQ(*lower, *upper);
    EXPECT_EQ(lower->text(), "0F8E3C1A-9B2D-4E5F-8A7B-6C5D4E3F2A1B");
}

TEST(Uuid, RefusesNonCanonicalText)
{
    for (const char *text : {"",
                             "0F8E3C1A9B2D4E5F8A7B6C5D4E3F2A1B",
                             "{0F8E3C1A-9B2D-4E5F-8A7B-6C5D4E3F2A1B}",
                             "0F8E3C1A-9B2D-4E5F-8A7B-6C5D4E3F2A1",
                             "0F8E3C1A-9B2D-4E5F-8A7B-6C5D4E3F2A1BB",
                             "0F8E3C1A-9B2D-4E5F-8A7B_6C5D4E3F2A1B",
                             "0G8E3C1A-9B2D-4E5F-8A7B-6C5D4E3F2A1B",
                             " 0F8E3C1A-9B2D-4E5F-8A7B-6C5D4E3F2A1B"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(Uuid::parse(text));
    }
}

TEST(Uuid, RandomIsVersionFourAndDistinct)
{
    std::set<Uuid> seen;
    for (int i = 0; i < 1000; ++i) {
        const Uuid id = Uuid::random();
        EXPECT_EQ(id.text()[14], '4');
        EXPECT_TRUE(Uuid::parse(id.text()) == id);
        seen.insert(id);
    }
    EXPECT_EQ(seen.size(), 1000u);
}

TEST(ReferenceDate, SecondsSince2001)
{
    const auto unix2001 = std::chrono::system_clock::from_time_t(978307200);
    EXPECT_EQ(secondsSinceReferenceDate(unix2001), 0);
    EXPECT_EQ(secondsSinceReferenceDate(dateFromReferenceSeconds(86400.5)), 86400.5);
}

} // namespace
} // namespace kestio
