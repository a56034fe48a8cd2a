/*
 * Pins the device id to a known digest and checks which headers a service client sends when it is
 * built from a null pointer.
 */
#include <gtest/gtest.h>

#include "http/device_id.h"
#include "service/service_client.h"

namespace quibex {
namespace {

TEST(DeviceId, DigestOfTheDecimalNodeNumber) {
    // 00:1A:2B:3C:4D:5E is hashed as the text "112394521950", not as the address text.
    EXPECT_EQ(device_id_for_node(0x001A2B3C4D5E),
              "0b21b763fb76746b311d43523fe475ee768933b2050d86bdd7d400ae785311f5");
    const std::string id = get_device_id();
    // 64 lower-case hex digits spell out a 256-bit digest.
    EXPECT_EQ(id.size(), 64u);
    EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_EQ(get_device_id(), id) << "stable within a process";
}

TEST(CommonHeaders, TokenOnlyWhenStored) {
    const auto headers = make_service_client(nullptr)->common_headers();
    // This has to stop the test on a mismatch, because the lines below index both headers.
    ASSERT_EQ(headers.size(), 2u);
    EXPECT_EQ(headers[0], std::make_pair(std::string("QZ-FROM-APP"), std::string("Vorsel Quibex")));
    EXPECT_EQ(headers[1].first, "QZ-FROM-DEVICE-ID");
}

}  // namespace
}  // namespace quibex
