#include "bridge/bridge_texts.h"
#include "bridge/http_reply.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qex::bridge {
namespace {

// Takes at most `chunk` bytes a send, as a busy socket does, and fails the
// send calls numbered in `failing` (from 1).
class RecordingChannel : public IByteChannel {
public:
    int Send(const char* bytes, int length) override {
        ++calls;
        for (int f : failing)
            if (f == calls) return -1;
        const int n = std::min(length, chunk);
        sent.append(bytes, static_cast<std::size_t>(n > 0 ? n : 0));
        return n;
    }
    std::string sent;
    int chunk = 1 << 20;
    int calls = 0;
    std::vector<int> failing;
};

class Lines : public IStatusSink {
public:
    void AppendStatus(const std::string& line) override { lines.push_back(line); }
    std::vector<std::string> lines;
};

TEST(HttpReply, FourHeaderPartsThenTheBodyWhoseLengthCountsBytes) {
    RecordingChannel out;
    Lines status;
    WriteHttpReply(out, "abc\xd6\xd0", status);
    EXPECT_EQ("HTTP/1.0 200 OK\r\nContent-type: text/html\r\nContent-Length: 5\r\n\r\nabc\xd6\xd0", out.sent);
    EXPECT_TRUE(status.lines.empty());

    RecordingChannel empty;
    WriteHttpReply(empty, "", status);
    EXPECT_EQ("HTTP/1.0 200 OK\r\nContent-type: text/html\r\nContent-Length: 0\r\n\r\n", empty.sent);
}

TEST(HttpReply, SendsThatTakePartOfTheBytesAreCarriedOn) {
    RecordingChannel out;
    out.chunk = 3;
    Lines status;
    const std::string body(1000, 'x');
    WriteHttpReply(out, body, status);
    EXPECT_EQ("HTTP/1.0 200 OK\r\nContent-type: text/html\r\nContent-Length: 1000\r\n\r\n" + body, out.sent);
    EXPECT_TRUE(status.lines.empty());
}

// A header line that fails is reported by its number and the header lines
// after it are skipped; the empty line and the body still go out.
TEST(HttpReply, FailedHeaderLineIsReportedAndTheRestOfTheHeadSkipped) {
    const char* const reports[] = {text::kReplyFailed1, text::kReplyFailed2, text::kReplyFailed3};
    const char* const sentBefore[] = {"", "HTTP/1.0 200 OK\r\n", "HTTP/1.0 200 OK\r\nContent-type: text/html\r\n"};
    for (int line = 1; line <= 3; ++line) {
        SCOPED_TRACE(line);
        RecordingChannel out;
        out.failing = {line};
        Lines status;
        WriteHttpReply(out, "body", status);
        EXPECT_EQ(std::vector<std::string>{reports[line - 1]}, status.lines);
        EXPECT_EQ(std::string(sentBefore[line - 1]) + "\r\nbody", out.sent);
    }
    // The empty line's own failure is not looked at.
    RecordingChannel out;
    out.failing = {4};
    Lines status;
    WriteHttpReply(out, "body", status);
    EXPECT_TRUE(status.lines.empty());
    EXPECT_EQ("HTTP/1.0 200 OK\r\nContent-type: text/html\r\nContent-Length: 4\r\nbody", out.sent);
}

}  // namespace
}  // namespace qex::bridge
