#include "net/HttpProxy.h"
#include "tests/net/HttpClientFixture.h"
#include "tests/support/TinyProxyProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

TEST(HttpProxyTest, AddressAndExceptionsAreReadAsCurlReadsThem) {
    const HttpProxy full = HttpProxy::Parse(" http://user:p%40ss%3Aw@proxy.example:3128/ ");
    EXPECT_EQ(full.Host(), "proxy.example");
    EXPECT_EQ(full.Port(), 3128);
    EXPECT_EQ(full.User(), "user");
    EXPECT_EQ(full.Password(), "p@ss:w");
    EXPECT_EQ(full.Address(), "http://proxy.example:3128/");
    const HttpProxy bare = HttpProxy::Parse("proxy.example");
    EXPECT_EQ(bare.Port(), 80);
    EXPECT_TRUE(bare.User().empty());
    // What our client cannot speak to, or no address at all: no proxy rather than a wrong one.
    for (const char* unusable : {"", "https://proxy:3128", "socks5://proxy:1080", "http://:3128",
                                 "http://proxy:0/", "http://proxy:70000/", "proxy:port"})
        EXPECT_FALSE(HttpProxy::Parse(unusable).IsSet()) << unusable;

    const HttpProxy proxy =
        HttpProxy::Parse("proxy:3128", " example.org,.Kestova.example:8080 , LOCALHOST.,,10.0.0.1");
    struct Case {
        const char* host;
        unsigned short port;
        bool proxied;
    };
    for (const Case& c : std::vector<Case>{{"example.org", 80, false},
                                           {"www.example.org", 80, false},
                                           {"notexample.org", 80, true},
                                           {"example.org.evil", 80, true},
                                           {"img.kestova.example", 8080, false},
                                           {"kestova.example", 8080, false},
                                           {"img.kestova.example", 80, true},
                                           {"localhost", 80, false},
                                           {"LocalHost.", 631, false},
                                           {"10.0.0.1", 80, false},
                                           {"10.0.0.10", 80, true}})
        EXPECT_EQ(proxy.Serves(c.host, c.port), c.proxied) << c.host << ":" << c.port;
    EXPECT_FALSE(HttpProxy::Parse("proxy:3128", "other, *").Serves("anything", 80));
    EXPECT_FALSE(HttpProxy().Serves("anything", 80));
}

// Debian's tinyproxy on a port of its own, asking for credentials: the request reaches the
// site through it only with them, and its refusal is a failed request like any other.
TEST_F(HttpClientTest, RealProxyCarriesRequestsWithItsCredentials) {
    TinyProxyProcess proxy("rod", "s3cr.t-pw");
    const auto through = [&](const std::string& userinfo, const wxString& noProxy = "") {
        auto http = std::make_unique<wxHTTP2>();
        http->SetProxy(HttpProxy::Parse(proxy.Address(userinfo), noProxy));
        Connect(*http);
        return http;
    };
    // The password's '.' travels percent-encoded, as a user may write it.
    auto http = through("rod:s3cr%2Et-pw");
    const auto headers = Echo(*http);
    ASSERT_TRUE(headers);
    EXPECT_EQ(headers->count("via"), 1u) << "the request did not pass the proxy";
    EXPECT_EQ(headers->count("proxy-authorization"), 0u);
    EXPECT_NE(proxy.Log().find("/_echo"), std::string::npos);

    // No credentials: 407. (tinyproxy answers wrong ones with 401.)
    for (const std::string userinfo : {"", "rod:wrong"}) {
        SCOPED_TRACE(userinfo);
        http = through(userinfo);
        EXPECT_EQ(std::unique_ptr<wxInputStream>(http->GetInputStream("/_echo")), nullptr);
        EXPECT_EQ(http->GetResponse(), userinfo.empty() ? 407 : 401);
    }

    // A host the exceptions name goes straight to the site.
    http = through("", "localhost,127.0.0.1");
    const auto direct = Echo(*http);
    ASSERT_TRUE(direct);
    EXPECT_EQ(direct->count("via"), 0u);
}

// What goes to a proxy: the whole address in the request line (the site's port included), the
// "Host" that the caller fixed (a thumbnail names the web host), and the proxy's credentials.
// sitesim standing in for the proxy records the request line and "Host".
TEST_F(HttpClientTest, ProxyGetsTheAbsoluteAddressAndTheTargetsHost) {
    wxHTTP2 http;
    http.SetProxy(HttpProxy::Parse("http://" + ms_site->HostPort()));
    http.SetFixedHeader("Host", "web.example");
    ASSERT_TRUE(http.Connect("img.example", 8080));
    std::unique_ptr<wxInputStream> in(
        http.GetInputStream("/WebArchive/x/thumbs/LinkedImage.jpg?a=1"));
    EXPECT_EQ(http.GetResponse(), 404); // sitesim serves no such address
    const auto log = ms_site->LogLines();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back(),
              "GET\thttp://img.example:8080/WebArchive/x/thumbs/LinkedImage.jpg?a=1\tweb.example");
}

} // namespace
