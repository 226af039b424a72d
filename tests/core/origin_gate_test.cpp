/*
 * Tests how web origins are parsed: FromSetting splits the bridge setting on commas and blanks
 * into lowercased origins, and OriginOfUrl reduces a URL to scheme, host and port.
 */
#include "core/origin_gate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qex {
namespace {

TEST(OriginGate, SettingListsOriginsSeparatedByCommasAndBlanks) {
    std::vector<std::string> ignored;
    const OriginGate gate =
        OriginGate::FromSetting(" https://Seal.Example.cn, http://127.0.0.1:8080 ,,\thttp://x.example/ ", &ignored);
    ASSERT_TRUE(gate.enabled());
    ASSERT_EQ(gate.origins().size(), 3u);
    EXPECT_EQ(gate.origins()[0].ToString(), "https://seal.example.cn");
    EXPECT_EQ(gate.origins()[1].ToString(), "http://127.0.0.1:8080");
    EXPECT_EQ(gate.origins()[2].ToString(), "http://x.example");
    EXPECT_TRUE(ignored.empty());
}

TEST(OriginGate, OriginsOfUrls) {
    Origin o;
    ASSERT_TRUE(OriginOfUrl("http://localhost:8080?x#y", &o));
    EXPECT_EQ(o.ToString(), "http://localhost:8080");
    ASSERT_TRUE(OriginOfUrl("HTTPS://Host.Example", &o));
    EXPECT_EQ(o.ToString(), "https://host.example");
    // The https default of 443 is filled in although no port is written.
    EXPECT_EQ(o.port, 443);
    // Rejected: no scheme or host, port zero or not numeric, a blank in the host, a scheme
    // starting with a digit, non-ASCII bytes, an unclosed bracket.
    for (const char* bad : {"", "/relative/path", "http:/one-slash", "http://", "http://:80/", "http://h:0/",
                            "http://h:port/", "http://h h/", "1http://h/", "http://h\xb0\xa1/", "http://[::1/"}) {
        EXPECT_FALSE(OriginOfUrl(bad, &o)) << bad;
    }
}

}  // namespace
}  // namespace qex
