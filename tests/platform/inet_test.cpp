// The internet layer's own tables: libcurl results to error numbers, and header queries.

#include "platform/inet.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

namespace inet = platform::inet;

// Several libcurl results share one number: both resolve failures give 12007, and quote, upload
// and TLS-connect failures all give 12003.
TEST(InetErrors, CurlResultsMapToTheNumbersTheTextsKnow) {
    const std::pair<CURLcode, quint32> cases[] = {
        {CURLE_OK, 0},
        {CURLE_OPERATION_TIMEDOUT, 12002},
        {CURLE_COULDNT_RESOLVE_HOST, 12007},
        {CURLE_COULDNT_RESOLVE_PROXY, 12007},
        {CURLE_LOGIN_DENIED, 12014},
        {CURLE_COULDNT_CONNECT, 12029},
        {CURLE_QUOTE_ERROR, 12003},
        {CURLE_UPLOAD_FAILED, 12003},
        {CURLE_SSL_CONNECT_ERROR, 12003},
    };
    for (const auto& [curl, code] : cases)
        EXPECT_EQ(inet::errorFromCurl(curl), code) << curl;
}

// Level 19 gives the status code as text, 20 the status text, 18 the protocol from the status
// line, and 1 and 5 the values of Content-Type and the lowercase content-length. Level 22 gives
// the raw headers with a closing blank line.
TEST(InetQueryInfo, LevelsOfAReply) {
    inet::HttpReply reply;
    reply.statusCode = 404;
    reply.statusLine = "HTTP/1.1 404 Not Found";
    reply.statusText = "Not Found";
    reply.rawHeaders = "HTTP/1.1 404 Not Found\r\nContent-Type: text/html\r\ncontent-length: 12\r\n";
    EXPECT_EQ(inet::queryInfo(reply, 19), QByteArray("404"));
    EXPECT_EQ(inet::queryInfo(reply, 20), QByteArray("Not Found"));
    EXPECT_EQ(inet::queryInfo(reply, 18), QByteArray("HTTP/1.1"));
    EXPECT_EQ(inet::queryInfo(reply, 1), QByteArray("text/html"));
    EXPECT_EQ(inet::queryInfo(reply, 5), QByteArray("12"));
    EXPECT_EQ(inet::queryInfo(reply, 22), reply.rawHeaders + "\r\n");
    EXPECT_FALSE(inet::queryInfo(reply, 999));
    EXPECT_FALSE(inet::queryInfo(inet::HttpReply{}, 19));
}

// Only blanks are escaped: an existing %20 is not escaped again, and the port stays as it is.
TEST(InetUrl, BlanksAreEncodedAndEscapesKept) {
    EXPECT_EQ(inet::encodeUrl("http://h:81/my site/a%20b.rnl"), QByteArray("http://h:81/my%20site/a%20b.rnl"));
}
