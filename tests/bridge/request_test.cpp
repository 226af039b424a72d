/*
 * Checks the helpers that turn a received request into a signing job and a JSONP reply.
 * CutSignRequest keeps the part of the request that runs from "?data=" through the closing
 * QEXDATAEND marker, or through the second marker when a "&user=" part follows. SplitSignRequest
 * then separates the raw data, the raw unit and the plain text that gets signed. DecodeUrlText
 * turns percent escapes into code page 936 text through a code page object. JsonEscape and
 * BuildReply write the sealInfoHandler reply, and the escaping tests read that reply back the way
 * a GBK decoder would.
 */
#include "bridge/jsonp.h"
#include "bridge/request.h"
#include "tests/bridge/fake_code_page.h"

#include <gtest/gtest.h>

#include "tests/support/gbk_reader.h"

namespace qex::bridge {
namespace {

// 单位 in code page 936.
const std::string kUnitGbk = "\xb5\xa5\xce\xbb";

// Everything after the first marker is dropped, both "&cb=x" and the headers.
TEST(CutSignRequest, TakesDataUpToTheFirstMarker) {
    const CutRequest cut = CutSignRequest("GET /?data=abcQEXDATAEND&cb=x HTTP/1.1\r\nHost: a\r\n\r\n");
    ASSERT_EQ(RequestKind::kSign, cut.kind);
    EXPECT_EQ("?data=abcQEXDATAEND", cut.sign);
}

// When "&user=" follows the first marker, the cut runs on to the second marker so that the escaped
// unit stays inside it.
TEST(CutSignRequest, WithUnitRunsToTheSecondMarker) {
    const CutRequest cut =
        CutSignRequest("GET /?data=abcQEXDATAEND&user=%E5%8D%95QEXDATAEND&x=1 HTTP/1.1");
    ASSERT_EQ(RequestKind::kSign, cut.kind);
    EXPECT_EQ("?data=abcQEXDATAEND&user=%E5%8D%95QEXDATAEND", cut.sign);
}

TEST(CutSignRequest, MissingOrMisspelledMarkersGiveNoRequest) {
    EXPECT_EQ(RequestKind::kNoData, CutSignRequest("").kind);
    // Markers are matched with case: a lowercase marker or "DATA=" counts as no data at all.
    EXPECT_EQ(RequestKind::kNoData, CutSignRequest("GET /?data=abc HTTP/1.1").kind);
    EXPECT_EQ(RequestKind::kNoData, CutSignRequest("GET /?data=abcqexdataend HTTP/1.1").kind);
    EXPECT_EQ(RequestKind::kNoData, CutSignRequest("GET /?DATA=abcQEXDATAEND HTTP/1.1").kind);
    // A user part that never reaches its closing marker gets a kind of its own, which the sign
    // handler reports as a separate status line.
    EXPECT_EQ(RequestKind::kUserWithoutEnd,
              CutSignRequest("GET /?data=abcQEXDATAEND&user=x HTTP/1.1").kind);
}

// The marker sits at offset 0 and "?data=" comes after it. The cut is the marker alone, and
// splitting it gives empty data with the plain text still equal to the marker.
TEST(CutSignRequest, MarkerBeforeDataGivesAnEmptyCutNotACrash) {
    const CutRequest cut = CutSignRequest("QEXDATAEND ?data=abc");
    ASSERT_EQ(RequestKind::kSign, cut.kind);
    EXPECT_EQ("QEXDATAEND", cut.sign);
    const SignRequest req = SplitSignRequest(cut.sign);
    EXPECT_EQ("", req.data);
    EXPECT_EQ("QEXDATAEND", req.plain);
}

// The data is not percent-decoded. The plain text is the data plus one marker, and it never
// includes the user part.
TEST(SplitSignRequest, DataIsTakenAsWrittenAndEndsWithOneMarker) {
    SignRequest req = SplitSignRequest("?data=a%20b+cQEXDATAEND");
    EXPECT_FALSE(req.hasUnit);
    EXPECT_EQ("a%20b+c", req.data);
    EXPECT_EQ("a%20b+cQEXDATAEND", req.plain);

    req = SplitSignRequest("?data=abcQEXDATAEND&user=%E5%8D%95%E4%BD%8DQEXDATAEND");
    EXPECT_TRUE(req.hasUnit);
    EXPECT_EQ("abc", req.data);
    EXPECT_EQ("%E5%8D%95%E4%BD%8D", req.rawUnit);
    EXPECT_EQ("abcQEXDATAEND", req.plain);

    // An empty user part still sets hasUnit, with an empty raw unit, which the handler then
    // refuses as a mismatch.
    req = SplitSignRequest("?data=abcQEXDATAEND&user=QEXDATAEND");
    EXPECT_TRUE(req.hasUnit);
    EXPECT_EQ("", req.rawUnit);
}

TEST(SplitSignRequest, EmptyDataSignsTheMarkerAlone) {
    const SignRequest req = SplitSignRequest("?data=QEXDATAEND");
    EXPECT_EQ("", req.data);
    EXPECT_EQ("QEXDATAEND", req.plain);
}

TEST(DecodeUrlText, DecodesUtf8PercentEscapesToCodePage936) {
    testing::IconvCodePage cp;
    // Hex digits are accepted in either case, and "+" is not turned into a blank.
    EXPECT_EQ(kUnitGbk, DecodeUrlText("%E5%8D%95%E4%BD%8D", cp));
    EXPECT_EQ(kUnitGbk, DecodeUrlText("%e5%8d%95%e4%bd%8d", cp));
    EXPECT_EQ("a+b", DecodeUrlText("a+b", cp));
    EXPECT_EQ("", DecodeUrlText("", cp));
}

TEST(DecodeUrlText, BadOrTruncatedEscapesStayAsTheyAre) {
    testing::IconvCodePage cp;
    EXPECT_EQ("%G1x", DecodeUrlText("%G1x", cp));
    EXPECT_EQ("ab%4", DecodeUrlText("ab%4", cp));
    EXPECT_EQ("ab%", DecodeUrlText("ab%", cp));
    // PercentDecode makes a single pass. The first two "%" are not followed by two hex digits, so
    // each is copied as it stands. "%34" then becomes "4", which gives "%%41"; the "%41" that
    // results is not decoded a second time.
    EXPECT_EQ("%%41", PercentDecode("%%%341"));
    EXPECT_EQ("A", DecodeUrlText("%41", cp));
}

TEST(DecodeUrlText, StopsAtAnEncodedNul) {
    testing::IconvCodePage cp;
    // Everything from the first %00 on is dropped.
    EXPECT_EQ("ab", DecodeUrlText("ab%00cd", cp));
    EXPECT_EQ("", DecodeUrlText("%00", cp));
}

TEST(JsonEscape, OrdinaryValuesComeOutUnchanged) {
    EXPECT_EQ("http://h/img.png?a=1&b=2", JsonEscape("http://h/img.png?a=1&b=2"));
    // Bytes of 0x80 and above, and "/", pass through without escapes.
    EXPECT_EQ(kUnitGbk, JsonEscape(kUnitGbk));
    EXPECT_EQ("abc+/=", JsonEscape("abc+/="));
}

TEST(JsonEscape, EscapesQuotesBackslashesAndControlCharacters) {
    EXPECT_EQ("a\\\"b\\\\c", JsonEscape("a\"b\\c"));
    EXPECT_EQ("x\\u000ay\\u0009", JsonEscape("x\ny\t"));
}

TEST(JsonEscape, KeepsTrailBytesThatLookLikeBackslashOrQuote) {
    // 0x95 0x5C is one character in code page 936; its second byte is '\'.
    EXPECT_EQ("\x95\x5c", JsonEscape("\x95\x5c"));
    // The backslash that is a trail byte stays single, while the backslash that stands alone after
    // the pair is doubled.
    EXPECT_EQ("\x95\x5c\\\\", JsonEscape("\x95\x5c\\"));
}

// A lead byte without its second byte: kept wherever a GBK decoder reads
// the next byte of the reply afresh (the closing quote, a blank, a digit,
// a byte that is no second byte), given up only where the next byte would
// be an escaping backslash, which the decoder would swallow.
TEST(JsonEscape, LoneLeadBytesAreKeptUnlessTheyWouldSwallowAnEscape) {
    EXPECT_EQ("a\x95", JsonEscape("a\x95"));
    EXPECT_EQ("\x95 x", JsonEscape("\x95 x"));
    EXPECT_EQ("\x95" "1", JsonEscape("\x95" "1"));
    EXPECT_EQ("\x95\x7f", JsonEscape("\x95\x7f"));
    EXPECT_EQ("\x95\xff", JsonEscape("\x95\xff"));
    // Here the lead byte becomes "?", because the escape's backslash would otherwise be read as
    // its trail byte.
    EXPECT_EQ("?\\\"", JsonEscape("\x95\""));
    EXPECT_EQ("?\\u000a", JsonEscape("\x95\n"));
    // 0x80 and 0xFF are no lead bytes: single bytes, copied.
    EXPECT_EQ("\x80\\\"\xff", JsonEscape("\x80\"\xff"));
}

// Every value of up to three bytes drawn from the bytes that matter to a
// GBK decoder or a JSON reader, read back as a browser reads the reply.
TEST(JsonEscape, RepliesKeepTheirShapeAndCleanTextComesBackForShortValues) {
    // These are boundary bytes for GBK lead and trail ranges and for JSON quoting.
    const unsigned char interesting[] = {0x00, 0x0A, 0x1F, 0x20, 0x22, 0x30, 0x39, 0x40, 0x5C,
                                         0x7E, 0x7F, 0x80, 0x81, 0xA1, 0xD6, 0xFE, 0xFF};
    // Builds every value of length 0 to 3 over these 17 bytes: 1 + 17 + 289 + 4913 = 5220 values.
    std::vector<std::string> values{""};
    for (std::size_t length = 1; length <= 3; ++length) {
        std::vector<std::string> longer;
        for (const std::string& v : values) {
            if (v.size() != length - 1) continue;
            for (unsigned char b : interesting) longer.push_back(v + static_cast<char>(b));
        }
        values.insert(values.end(), longer.begin(), longer.end());
    }
    int clean = 0;
    for (const std::string& v : values) {
        const std::string reply = BuildReply({{"PLAIN", v}, {"STATUS", "0"}});
        const auto read = test::ReadReply(reply);
        ASSERT_TRUE(read.has_value()) << test::Hex(v);
        // Exactly two members, with a STATUS one character long, shows that no escaped PLAIN value
        // swallowed the quote or the member that follows it.
        ASSERT_EQ(read->size(), 2u) << test::Hex(v);
        EXPECT_EQ((*read)[1].second.size(), 1u) << test::Hex(v);
        const auto alone = test::ReadGbk(v);
        // Exact round-trip is only required for values that decode cleanly on their own.
        if (test::IsCleanGbk(alone)) {
            ++clean;
            EXPECT_TRUE(test::SameChars(alone, (*read)[0].second)) << test::Hex(v);
        }
    }
    EXPECT_GT(clean, 1000);
}

TEST(BuildReply, WritesMembersInOrderWithoutBlanks) {
    // kFailed writes STATUS "1" before ERR, with no blanks anywhere.
    EXPECT_EQ("sealInfoHandler({\"STATUS\":\"1\",\"ERR\":\"x\"});", StatusReply(ReplyStatus::kFailed, "x"));
    EXPECT_EQ("sealInfoHandler({\"A\":\"\\\"\"});", BuildReply({{"A", "\""}}));
}

}  // namespace
}  // namespace qex::bridge
