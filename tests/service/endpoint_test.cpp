/*
 * Tests how ReadServiceEndpoint reads the service address. It reads key URL of section WS from
 * wsconfig.ini in the folder that the file system reports as the system directory, going through a
 * profile fake that records every read. The tests cover a stored value, no value at all (the
 * protocol default), a present but empty value, and an over-long value that is cut to 199
 * characters even when the reader does not cut it.
 */
#include "service/endpoint.h"

#include <gtest/gtest.h>


#include "service/protocol.h"
#include "tests/support/fake_profile.h"

namespace qex {
namespace {

class FakeFileSystem : public IFileSystem {
public:
    std::string systemDir = "C:\\windows\\system32";
    std::string SystemDirectory() override { return systemDir; }
    long CountEntries(const std::string&) override { return -1; }
    std::string CurrentDirectory() override { return "C:\\"; }
    // Unlike the login fake, changing directory reports failure here.
    bool ChangeDirectory(const std::string&) override { return false; }
};

class EndpointTest : public ::testing::Test {
protected:
    FakeFileSystem fs;
    testing::FakeProfile profile;
    const std::string file = "C:\\windows\\system32\\wsconfig.ini";
    // Values are keyed by the exact file path rather than the empty wildcard path, so a lookup
    // only succeeds if the endpoint reads that very file.
    void SetUrl(const std::string& url) { profile.values[{file, "WS", "URL"}] = url; }
};

TEST_F(EndpointTest, ReadsWsUrlOfTheSystemFolderFile) {
    SetUrl("http://10.0.0.5:8080/seal/ws/mycxf");
    EXPECT_EQ(ReadServiceEndpoint(fs, profile), "http://10.0.0.5:8080/seal/ws/mycxf");
    ASSERT_EQ(profile.reads.size(), 1u);
    EXPECT_EQ(profile.reads[0].path, file);
    EXPECT_EQ(profile.reads[0].section, "WS");
    EXPECT_EQ(profile.reads[0].key, "URL");
    // A 200-byte buffer leaves room for at most 199 characters, which the cutting test below
    // relies on.
    EXPECT_EQ(profile.reads[0].bufferSize, 200u);
}

// No value is stored, so the profile hands back the fallback the endpoint passed in, and that
// fallback must be kDefaultEndpoint.
TEST_F(EndpointTest, MissingFileGivesThePlainHttpDefault) {
    const std::string url = ReadServiceEndpoint(fs, profile);
    EXPECT_EQ(url, protocol::kDefaultEndpoint);
    EXPECT_EQ(url.compare(0, 7, "http://"), 0);
    EXPECT_NE(url.find(":8080/"), std::string::npos);
    EXPECT_EQ(url.substr(url.size() - 9), "/ws/mycxf");
}

// An empty value counts as found, so the default is not put in its place.
TEST_F(EndpointTest, PresentButEmptyKeyGivesAnEmptyEndpoint) {
    SetUrl("");
    EXPECT_EQ(ReadServiceEndpoint(fs, profile), "");
}

TEST_F(EndpointTest, LongUrlIsCutTo199Characters) {
    const std::string longUrl = "http://127.0.0.1:8080/" + std::string(300, 'a');
    // The URL is 22 + 300 = 322 characters and the fake returns all of them, so a 199-character
    // result can only come from the endpoint's own cut.
    profile.cutToBuffer = false;  // the endpoint cuts, whatever the reader does
    SetUrl(longUrl);
    EXPECT_EQ(ReadServiceEndpoint(fs, profile), longUrl.substr(0, 199));
    // A URL of exactly 199 characters is kept whole.
    SetUrl(longUrl.substr(0, 199));
    EXPECT_EQ(ReadServiceEndpoint(fs, profile).size(), 199u);
}

}  // namespace
}  // namespace qex
