#include <KestioPresentation/WorkbenchTime.h>

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace kestio {
namespace {

struct TimeCase
{
    double seconds;
    int digits;
    const char *text;
};

TEST(WorkbenchTimeTest, FormatsMinutesSecondsAndHundredths)
{
    const double infinity = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const TimeCase cases[] = {
        {-3, 2, "00:00.00"},
        {-3, 1, "0:00.00"},
        {nan, 2, "00:00.00"},
        {nan, 1, "0:00.00"},
        {infinity, 2, "00:00.00"},
        {-infinity, 2, "00:00.00"},
        {0.005, 2, "00:00.01"},
        {59.995, 2, "01:00.00"},
        {65.4321, 2, "01:05.43"},
        {65.4321, 1, "1:05.43"},
        {6000, 2, "100:00.00"},
        {7384.25, 2, "123:04.25"},
        // Beyond what the minutes count: the largest time, not undefined behaviour.
        {1e300, 2, "2147483647:59.99"},
        {std::numeric_limits<double>::max(), 1, "2147483647:59.99"},
    };
    for (const TimeCase &c : cases) {
        EXPECT_EQ(workbenchTime(c.seconds, c.digits).toStdString(), std::string(c.text))
            << c.seconds << " with " << c.digits;
    }
}

} // namespace
} // namespace kestio
